// Resource identifiers shared by the resource script and the program.
#pragma once

#define IDS_DESCRIPTION 1
#define IDI_LUMIVANE 100
#define IDB_PREVIEW 101
