/* A plain black X window for the end-to-end test: prints its id (0x hex) and stays until killed.
   Usage: lumivane-test-window [width height] */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int width = argc > 2 ? atoi(argv[1]) : 640;
  int height = argc > 2 ? atoi(argv[2]) : 480;
  if (width <= 0 || height <= 0) {
    fprintf(stderr, "lumivane-test-window: bad size\n");
    return 2;
  }
  /* A busy server can refuse a connection for a moment. */
  Display* d = NULL;
  for (int i = 0; i < 50 && !d; ++i) {
    d = XOpenDisplay(NULL);
    if (!d) usleep(100000);
  }
  if (!d) {
    fprintf(stderr, "lumivane-test-window: no display\n");
    return 1;
  }
  int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, (unsigned)width, (unsigned)height, 0,
                                 BlackPixel(d, screen), BlackPixel(d, screen));
  XStoreName(d, w, "lumivane test window");
  XSelectInput(d, w, StructureNotifyMask);
  XMapWindow(d, w);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify) {
      printf("0x%lx\n", (unsigned long)w);
      fflush(stdout);
    }
  }
}
