// Resource and control identifiers of the control box and the logo picker, shared by the
// resource script, the dialog code and the end-to-end driver. Kept clear of the program's own
// resource numbers (below 1000).
#pragma once

#define IDD_SETUP 1100
#define IDD_GETLOGO 1200

// Control box; its "&OK" is IDOK (1).
#define IDC_PWRSAVE 1101
#define IDC_VOLUME 1102
#define IDC_CLOCK 1103
#define IDC_FONTSIZE 1104
#define IDC_MOUSES 1105
#define IDC_MOUSES_TEXT 1106
#define IDC_FLAGSWAVY 1107
#define IDC_FLAGSLOGO 1108
#define IDC_SELECTLOGO 1109
#define IDC_LOGONAME 1110
#define IDC_DEFAULT 1111
#define IDC_MESSAGEON 1112
#define IDC_MESSAGE 1113
#define IDC_SOUNDSHOOT 1114
#define IDC_SOUNDEXPLODE 1115
#define IDC_SOUNDDIS 1116
#define IDC_SOUNDDISTIME 1117
#define IDC_TIME 1118
#define IDC_ONLINEHELP 1119
#define IDC_ABOUT 1120
#define IDC_EVERYMONITOR 1121

// Logo picker; its "&OK" and "&Cancel" are IDOK (1) and IDCANCEL (2).
#define IDC_DRIVE 1201
#define IDC_DIRECTORY 1202
#define IDC_DIRNAME 1203
#define IDC_FILES 1204
#define IDC_FILENAME 1205
#define IDC_FILETYPE 1206
