/* Preloaded into a plexa process (LD_PRELOAD) by the allocation tests: counts the calls of malloc,
 * calloc and realloc, and writes the count to standard error when the process ends, as the line
 * "allocations: N". A render whose count does not depend on its length allocates nothing per
 * chunk of frames. While dlsym looks up the real functions (it may allocate itself, and so may a
 * sanitizer's runtime behind it), allocations are served from a small static area. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static unsigned long long count;
static void* (*realMalloc)(size_t);
static void* (*realCalloc)(size_t, size_t);
static void* (*realRealloc)(void*, size_t);
static void (*realFree)(void*);
static int resolving;

static _Alignas(16) char early[65536];
static size_t earlyUsed;

static int isEarly(const void* p) { return (const char*)p >= early && (const char*)p < early + sizeof early; }

static void* earlyAllocate(size_t n) {
  n = (n + 15) & ~(size_t)15;
  if (n > sizeof early - earlyUsed) return NULL;
  void* p = early + earlyUsed;
  earlyUsed += n;
  return p; /* static storage: zero already */
}

static void resolve(void) {
  resolving = 1;
  realMalloc = (void* (*)(size_t))dlsym(RTLD_NEXT, "malloc");
  realCalloc = (void* (*)(size_t, size_t))dlsym(RTLD_NEXT, "calloc");
  realRealloc = (void* (*)(void*, size_t))dlsym(RTLD_NEXT, "realloc");
  realFree = (void (*)(void*))dlsym(RTLD_NEXT, "free");
  resolving = 0;
}

static int ready(void) {
  if (realFree == NULL && !resolving) resolve();
  return !resolving;
}

void* malloc(size_t n) {
  if (!ready()) return earlyAllocate(n);
  __atomic_fetch_add(&count, 1, __ATOMIC_RELAXED);
  return realMalloc(n);
}

void* calloc(size_t items, size_t size) {
  if (!ready()) return size != 0 && items > sizeof early / size ? NULL : earlyAllocate(items * size);
  __atomic_fetch_add(&count, 1, __ATOMIC_RELAXED);
  return realCalloc(items, size);
}

void* realloc(void* p, size_t n) {
  if (!ready() || isEarly(p)) {
    /* An early block's size is not kept: copy what fits, never past the static area. */
    void* q = ready() ? realMalloc(n) : earlyAllocate(n);
    if (q != NULL && p != NULL) {
      const size_t left = (size_t)(early + sizeof early - (char*)p);
      memcpy(q, p, n < left ? n : left);
    }
    return q;
  }
  __atomic_fetch_add(&count, 1, __ATOMIC_RELAXED);
  return realRealloc(p, n);
}

void free(void* p) {
  if (p == NULL || isEarly(p)) return;
  if (ready()) realFree(p);
}

__attribute__((destructor)) static void report(void) {
  char line[64];
  const int n = snprintf(line, sizeof line, "allocations: %llu\n", __atomic_load_n(&count, __ATOMIC_RELAXED));
  if (n > 0 && write(2, line, (size_t)n) < 0) return;
}
