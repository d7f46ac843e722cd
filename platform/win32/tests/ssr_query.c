/* Prints the system's screen-saver-running flag as the end-to-end test sees it: "ssr 1" or
   "ssr 0" (exit code 0), or "ssr unknown" (exit code 1) when the query fails. */
#include <windows.h>
#include <stdio.h>

int main(void) {
  BOOL running = FALSE;
  if (!SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0)) {
    printf("ssr unknown\n");
    return 1;
  }
  printf("ssr %d\n", running ? 1 : 0);
  return 0;
}
