/* Preloaded into a program under measurement: counts the pictures it hands to the X server
   (XPutImage, XShmPutImage, glXSwapBuffers) in an 8-byte file named by LUMIVANE_FRAME_COUNTER,
   which a reader can look at while the program runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

/* Shared mapping of the counter file, so a reader that maps the same file sees each increment. It
   stays null while the variable is unset or the file cannot be opened, sized or mapped, and each
   later call then tries again. */
static volatile uint64_t* counter;

static void count(void) {
  if (!counter) {
    const char* path = getenv("LUMIVANE_FRAME_COUNTER");
    if (!path) return;
    /* The file is forced to exactly eight bytes before mapping. The descriptor can be closed right
       after mmap because the mapping keeps its own reference to the file. */
    int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) return;
    if (ftruncate(fd, sizeof(uint64_t)) != 0) {
      close(fd);
      return;
    }
    void* p = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return;
    counter = (volatile uint64_t*)p;
  }
  /* The add is atomic, so pictures sent from several threads are each counted once. */
  __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
}

/* Each generated wrapper looks up the next definition of its own name once, with RTLD_NEXT,
   counts, and forwards the same arguments. */
#define FORWARD(ret, name, params, args)                   \
  ret name params {                                        \
    static ret(*next) params;                              \
    if (!next) next = (ret(*) params)dlsym(RTLD_NEXT, #name); \
    count();                                               \
    return next args;                                      \
  }

/* Opaque declarations under Xlib's names give the wrappers matching signatures without Xlib's
   headers. */
typedef struct _XDisplay Display;
typedef unsigned long Drawable;
typedef struct _XGC* GC;
typedef struct _XImage XImage;

FORWARD(int, XPutImage,
        (Display * d, Drawable w, GC gc, XImage* i, int sx, int sy, int dx, int dy, unsigned int wd, unsigned int h),
        (d, w, gc, i, sx, sy, dx, dy, wd, h))
FORWARD(int, XShmPutImage,
        (Display * d, Drawable w, GC gc, XImage* i, int sx, int sy, int dx, int dy, unsigned int wd, unsigned int h,
         int send_event),
        (d, w, gc, i, sx, sy, dx, dy, wd, h, send_event))

void glXSwapBuffers(Display* d, Drawable w) {
  static void (*next)(Display*, Drawable);
  if (!next) next = (void (*)(Display*, Drawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
  count();
  /* A missing next glXSwapBuffers is skipped rather than called, so only the count happens. */
  if (next) next(d, w);
}
