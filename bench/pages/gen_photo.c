/* gen_photo W H OUT.ppm: the photo of the benchmark photo page, an 8-bit RGB
 * PPM (P6) that looks like a photograph to a colour pipeline: smooth colour
 * fields, six soft round blobs, two hard-edged shapes and +-12 noise per
 * pixel. Deterministic: the same size gives the same bytes on every run.
 * The benchmarks build this file in with main renamed (main=GenPhotoMain). */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* xorshift32: the noise, one value per channel draw. */
static uint32_t noise_state = 2463534242u;

static inline uint32_t next_noise(void) {
  noise_state ^= noise_state << 13;
  noise_state ^= noise_state >> 17;
  noise_state ^= noise_state << 5;
  return noise_state;
}

/* A value in -12..12. */
static inline int noise(void) { return (int)(next_noise() % 25) - 12; }

static inline unsigned char clip(double v) { return v < 0 ? 0 : v > 255 ? 255 : (unsigned char)(v + 0.5); }

/* The blobs: centre (u, v as fractions of the page), radius, colour. */
static const double blob_u[6] = {.2, .7, .5, .3, .8, .15};
static const double blob_v[6] = {.2, .3, .55, .8, .75, .5};
static const double blob_r[6] = {.18, .22, .15, .2, .12, .1};
static const double blob_rgb[6][3] = {{240, 60, 40}, {40, 120, 230}, {250, 220, 60},
                                      {30, 170, 80},  {200, 60, 200}, {20, 20, 30}};

/* The colour at (u, v) before the noise. */
static void base_colour(double u, double v, double *r, double *g, double *b) {
  *r = 128 + 90 * sin(6.1 * u + 1.3 * v) * cos(3.7 * v);
  *g = 128 + 90 * sin(4.3 * v + 2.1 * u + 1.0);
  *b = 128 + 90 * cos(5.3 * u * v + 2.0 * u - 1.2 * v);
  for (int k = 0; k < 6; k++) {
    double dx = u - blob_u[k], dy = (v - blob_v[k]) * 1.41;
    double d2 = (dx * dx + dy * dy) / (blob_r[k] * blob_r[k]);
    double w = exp(-d2);
    *r = *r * (1 - w) + blob_rgb[k][0] * w;
    *g = *g * (1 - w) + blob_rgb[k][1] * w;
    *b = *b * (1 - w) + blob_rgb[k][2] * w;
  }
  /* Hard edges, as real photos have: a dark bar and a bright disc. */
  if (v > 0.62 && v < 0.66 && u > 0.1 && u < 0.9) {
    *r *= 0.25;
    *g *= 0.25;
    *b *= 0.3;
  }
  double dx = u - 0.62, dy = (v - 0.18) * 1.41;
  if (dx * dx + dy * dy < 0.006) {
    *r = 250;
    *g = 245;
    *b = 235;
  }
}

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s W H out.ppm\n", argv[0]);
    return 2;
  }
  int width = atoi(argv[1]), height = atoi(argv[2]);
  FILE *f = fopen(argv[3], "wb");
  if (!f) {
    perror("open");
    return 1;
  }
  fprintf(f, "P6\n%d %d\n255\n", width, height);
  unsigned char *row = malloc((size_t)width * 3);
  for (int y = 0; y < height; y++) {
    double v = (double)y / height;
    for (int x = 0; x < width; x++) {
      double r, g, b;
      base_colour((double)x / width, v, &r, &g, &b);
      /* Red and green share one noise value, blue draws its own (added
       * in two steps, as the figures were first made). */
      int n = noise();
      row[3 * x] = clip(r + n);
      row[3 * x + 1] = clip(g + n);
      row[3 * x + 2] = clip(b + (int)(next_noise() % 25) - 12);
    }
    fwrite(row, 1, (size_t)width * 3, f);
  }
  free(row);
  fclose(f);
  return 0;
}
