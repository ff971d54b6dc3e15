/* Preloaded into a plexa process (LD_PRELOAD) by the allocation tests: counts the calls of malloc,
 * calloc and realloc, and writes the count to standard error when the process ends, as the line
 * "allocations: N". A render whose count does not depend on its length allocates nothing per
 * chunk of frames. Until dlsym has found the real functions, calloc (which dlsym itself may call)
 * is served from a small static area. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static unsigned long long count;
static void* (*realMalloc)(size_t);
static void* (*realCalloc)(size_t, size_t);
static void* (*realRealloc)(void*, size_t);
static void (*realFree)(void*);

static _Alignas(16) char early[4096];
static size_t earlyUsed;

static void counted(void) { __atomic_fetch_add(&count, 1, __ATOMIC_RELAXED); }

static int isEarly(const void* p) { return (const char*)p >= early && (const char*)p < early + sizeof early; }

void* malloc(size_t n) {
  if (realMalloc == NULL) realMalloc = (void* (*)(size_t))dlsym(RTLD_NEXT, "malloc");
  counted();
  return realMalloc(n);
}

void* calloc(size_t items, size_t size) {
  if (realCalloc == NULL) {
    static int finding;
    if (finding) {
      const size_t n = (items * size + 15) & ~(size_t)15;
      if (size != 0 && items > sizeof early / size) return NULL;
      if (earlyUsed + n > sizeof early) return NULL;
      void* p = early + earlyUsed;
      earlyUsed += n;
      return p; /* static storage: already zero */
    }
    finding = 1;
    realCalloc = (void* (*)(size_t, size_t))dlsym(RTLD_NEXT, "calloc");
    finding = 0;
  }
  counted();
  return realCalloc(items, size);
}

void* realloc(void* p, size_t n) {
  if (realRealloc == NULL) realRealloc = (void* (*)(void*, size_t))dlsym(RTLD_NEXT, "realloc");
  counted();
  return realRealloc(p, n);
}

void free(void* p) {
  if (isEarly(p)) return;
  if (realFree == NULL) realFree = (void (*)(void*))dlsym(RTLD_NEXT, "free");
  realFree(p);
}

__attribute__((destructor)) static void report(void) {
  char line[64];
  const int n = snprintf(line, sizeof line, "allocations: %llu\n", __atomic_load_n(&count, __ATOMIC_RELAXED));
  if (n > 0 && write(2, line, (size_t)n) < 0) return;
}
