/* Draws the program icon (16 and 32 pixels, 32-bit with alpha).
   Usage: make_art <icon.ico> */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Writes the low byte first, the little-endian order that the icon and bitmap headers use. put32
   below is two such halves. */
static void put16(FILE* f, unsigned v) { fputc(v & 255, f); fputc((v >> 8) & 255, f); }
static void put32(FILE* f, unsigned v) { put16(f, v & 0xffff); put16(f, v >> 16); }

static double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

/* A burst: twelve rays from the centre over a night-blue disc. Pixels are B, G, R, A. */
static void draw_icon(int n, unsigned char* bgra) {
  const double pi = 3.14159265358979;
  /* c is the middle of the pixel grid, so dx and dy run from -1 to 1 across the icon. For n = 32,
     c = 15.5. */
  double c = (n - 1) / 2.0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      double dx = (x - c) / c, dy = (y - c) / c;
      double r = sqrt(dx * dx + dy * dy);
      double a = atan2(dy, dx);
      /* The alpha fades from 1 to 0 over the outer two pixels: (1 - r) * n * 0.5 reaches 1 at r =
         1 - 2/n, which is 0.9375 for n = 32. */
      double disc = clamp01((1.0 - r) * n * 0.5);
      /* cos(6a) peaks twelve times around the circle. The 12th power narrows those peaks into thin
         rays, which end near r = 0.91. */
      double ray = pow(fabs(cos(a * 6.0)), 12.0) * clamp01(1.0 - r * 1.1);
      double core = clamp01(1.0 - r * 3.0);
      double glow = clamp01(ray * 1.4 + core);
      double red = 0.05 + glow * 1.0, green = 0.07 + glow * (0.55 + 0.45 * core), blue = 0.22 + glow * core;
      unsigned char* p = bgra + 4 * (y * n + x);
      p[0] = (unsigned char)(255 * clamp01(blue));
      p[1] = (unsigned char)(255 * clamp01(green));
      p[2] = (unsigned char)(255 * clamp01(red));
      p[3] = (unsigned char)(255 * disc);
    }
  }
}

static int write_icon(const char* path) {
  static const int sizes[2] = {16, 32};
  FILE* f = fopen(path, "wb");
  if (!f) return 1;
  /* A 6-byte header is followed by one 16-byte entry per image. */
  unsigned offset = 6 + 16 * 2;
  unsigned bytes[2];
  for (int i = 0; i < 2; ++i) {
    int n = sizes[i];
    /* The AND mask has one bit per pixel, with rows padded to 4 bytes, so a row is 4 bytes at both
       16 and 32 pixels. */
    int mask_row = ((n + 31) / 32) * 4;
    /* Each image is a 40-byte bitmap header, its colour pixels and its mask. For n = 32 that is 40
       + 4096 + 128 = 4264 bytes. */
    bytes[i] = 40 + n * n * 4 + mask_row * n;
  }
  put16(f, 0); put16(f, 1); put16(f, 2);
  for (int i = 0; i < 2; ++i) {
    fputc(sizes[i], f); fputc(sizes[i], f); fputc(0, f); fputc(0, f);
    put16(f, 1); put16(f, 32); put32(f, bytes[i]); put32(f, offset);
    offset += bytes[i];
  }
  for (int i = 0; i < 2; ++i) {
    int n = sizes[i];
    int mask_row = ((n + 31) / 32) * 4;
    unsigned char* px = malloc((size_t)n * n * 4);
    draw_icon(n, px);
    /* The height is doubled because an icon bitmap counts the colour rows and the mask rows
       together. */
    put32(f, 40); put32(f, n); put32(f, 2 * n); put16(f, 1); put16(f, 32);
    put32(f, 0); put32(f, n * n * 4 + mask_row * n); put32(f, 0); put32(f, 0); put32(f, 0); put32(f, 0);
    /* Bitmap rows are stored bottom-up, so y counts down. */
    for (int y = n - 1; y >= 0; --y) fwrite(px + 4 * y * n, 4, n, f);
    for (int y = n - 1; y >= 0; --y) {
      /* Eight bytes cover mask rows up to 64 pixels. A pixel less than half opaque gets its mask
         bit set. */
      unsigned char row[8] = {0};
      for (int x = 0; x < n; ++x)
        if (px[4 * (y * n + x) + 3] < 128) row[x / 8] |= (unsigned char)(0x80 >> (x % 8));
      fwrite(row, 1, mask_row, f);
    }
    free(px);
  }
  /* A failed close, such as a write that could not be flushed, makes the exit status 1. */
  return fclose(f) != 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_art <icon.ico>\n");
    return 2;
  }
  return write_icon(argv[1]);
}
