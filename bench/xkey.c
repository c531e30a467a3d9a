// bakeui_xkey: a key through the real X input path, timed to the window's damage, and the bare
// Xlib client the program is held against. For bench/compare:
//   bakeui_xkey bare                 maps an 800 x 600 window named "bare X client" that repaints
//                                    two text rows (the selection leaving one, entering the next)
//                                    on every key press, as a key in the browser does
//   bakeui_xkey split                the same client with its drawing on a second thread,
//                                    which it hands each key press to and is woken by, as
//                                    bakeUI's window thread and logic thread do; "split X client"
//   bakeui_xkey measure NAME KEYS [PID]
//                                    finds the window whose name holds NAME, presses Down and Up
//                                    in turn KEYS times through XTEST and times each press to the
//                                    first damage of that window; prints the median and the 10th
//                                    and 90th percentiles in ms, and with PID that process's CPU
//                                    time per key over all of its threads, in microseconds
// Between presses it waits until the window has been quiet for 30 ms, so each key's damage is
// its own.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

enum { kWidth = 800, kHeight = 600, kRowHeight = 16 };

static double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Waits up to timeoutMs for an event to be readable; 0 when none came.
static int waitForEvent(Display* display, double timeoutMs) {
  if (XPending(display)) return 1;
  struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
  return poll(&fd, 1, timeoutMs < 0 ? 0 : (int)timeoutMs) > 0 && XPending(display);
}

// --- the bare client -------------------------------------------------------------------------

static XImage* rowImage(Display* display, unsigned pixel) {
  unsigned* data = malloc((size_t)kWidth * kRowHeight * 4);
  for (int i = 0; i < kWidth * kRowHeight; ++i) data[i] = pixel;
  const int screen = DefaultScreen(display);
  return XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                      ZPixmap, 0, (char*)data, kWidth, kRowHeight, 32, 0);
}

// A client's window and the two row images it repaints with.
typedef struct {
  Display* display;
  Window window;
  GC gc;
  XImage* plain;
  XImage* selected;
} RowClient;

static int openRowClient(const char* name, RowClient* client) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 0;
  const int screen = DefaultScreen(display);
  client->display = display;
  client->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight,
                                       0, 0, BlackPixel(display, screen));
  XStoreName(display, client->window, name);
  XSelectInput(display, client->window, KeyPressMask | ExposureMask);
  XMapWindow(display, client->window);
  client->gc = XCreateGC(display, client->window, 0, NULL);
  client->plain = rowImage(display, 0x000000);
  client->selected = rowImage(display, 0x0000aa);
  return 1;
}

// The selection moves to row from the other of rows 8 and 9.
static void putRows(const RowClient* c, int row) {
  const int left = row == 8 ? 9 : 8;
  XPutImage(c->display, c->window, c->gc, c->plain, 0, 0, 0, left * kRowHeight, kWidth, kRowHeight);
  XPutImage(c->display, c->window, c->gc, c->selected, 0, 0, 0, row * kRowHeight, kWidth,
            kRowHeight);
  XFlush(c->display);
}

static int bareClient(void) {
  RowClient client;
  if (!openRowClient("bare X client", &client)) return 1;
  int row = 8;
  for (;;) {
    XEvent event;
    XNextEvent(client.display, &event);
    if (event.type != KeyPress) continue;
    row = row == 8 ? 9 : 8;
    putRows(&client, row);
  }
}

// --- the split client ----------------------------------------------------------------------

// What its two threads share: the keys handed over, and the rows the drawing thread chose.
static pthread_mutex_t splitLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t keyCame = PTHREAD_COND_INITIALIZER;
static int splitKeys = 0, splitRow = 8, splitWakeFd = -1;

static void* drawRows(void* unused) {
  (void)unused;
  for (;;) {
    pthread_mutex_lock(&splitLock);
    while (splitKeys == 0) pthread_cond_wait(&keyCame, &splitLock);
    --splitKeys;
    splitRow = splitRow == 8 ? 9 : 8;
    pthread_mutex_unlock(&splitLock);
    const uint64_t one = 1;
    if (write(splitWakeFd, &one, sizeof one) < 0) return NULL;
  }
}

static int splitClient(void) {
  RowClient client;
  splitWakeFd = eventfd(0, EFD_CLOEXEC);
  if (splitWakeFd < 0 || !openRowClient("split X client", &client)) return 1;
  pthread_t drawer;
  if (pthread_create(&drawer, NULL, drawRows, NULL) != 0) return 1;
  struct pollfd fds[2] = {{splitWakeFd, POLLIN, 0}, {ConnectionNumber(client.display), POLLIN, 0}};
  for (;;) {
    while (XPending(client.display)) {
      XEvent event;
      XNextEvent(client.display, &event);
      if (event.type != KeyPress) continue;
      pthread_mutex_lock(&splitLock);
      ++splitKeys;
      pthread_mutex_unlock(&splitLock);
      pthread_cond_signal(&keyCame);
    }
    if (poll(fds, 2, -1) < 0 || !(fds[0].revents & POLLIN)) continue;
    uint64_t count;
    if (read(splitWakeFd, &count, sizeof count) < 0) return 1;
    pthread_mutex_lock(&splitLock);
    const int row = splitRow;
    pthread_mutex_unlock(&splitLock);
    putRows(&client, row);
  }
}

// --- the measurement -------------------------------------------------------------------------

static Window findWindow(Display* display, Window under, const char* name) {
  char* title = NULL;
  if (XFetchName(display, under, &title) && title != NULL) {
    const int match = strstr(title, name) != NULL;
    XFree(title);
    if (match) return under;
  }
  Window root, parent, *children = NULL;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, under, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && found == 0; ++i)
      found = findWindow(display, children[i], name);
    if (children) XFree(children);
  }
  return found;
}

// CPU time of every thread of pid so far, in nanoseconds (each task's schedstat).
static double cpuNs(const char* pid) {
  char path[512];  // room for any task name readdir gives
  snprintf(path, sizeof path, "/proc/%s/task", pid);
  DIR* tasks = opendir(path);
  if (tasks == NULL) return 0;
  double total = 0;
  for (struct dirent* task; (task = readdir(tasks)) != NULL;) {
    if (task->d_name[0] == '.') continue;
    snprintf(path, sizeof path, "/proc/%s/task/%s/schedstat", pid, task->d_name);
    FILE* stat = fopen(path, "r");
    if (stat == NULL) continue;
    double ns = 0;
    if (fscanf(stat, "%lf", &ns) == 1) total += ns;
    fclose(stat);
  }
  closedir(tasks);
  return total;
}

// Handles events until the window has been quiet for quietMs; damage is taken each time.
static void settle(Display* display, Damage damage, double quietMs) {
  while (waitForEvent(display, quietMs)) {
    XEvent event;
    XNextEvent(display, &event);
    XDamageSubtract(display, damage, None, None);
  }
}

// Presses key and returns the ms until the first damage, or -1 after 2 s without one.
static double timeKey(Display* display, Damage damage, int damageEvent, KeyCode key) {
  const double start = nowMs();
  XTestFakeKeyEvent(display, key, True, 0);
  XTestFakeKeyEvent(display, key, False, 0);
  XFlush(display);
  for (;;) {
    const double left = start + 2000 - nowMs();
    if (left <= 0 || !waitForEvent(display, left)) return -1;
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == damageEvent + XDamageNotify) {
      const double took = nowMs() - start;
      XDamageSubtract(display, damage, None, None);
      return took;
    }
  }
}

static int byValue(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static int measure(const char* name, int keys, const char* pid) {
  Display* display = XOpenDisplay(NULL);
  int damageEvent, damageError;
  if (display == NULL || !XDamageQueryExtension(display, &damageEvent, &damageError)) return 1;
  Window window = 0;
  for (int i = 0; i < 200 && window == 0; ++i) {
    window = findWindow(display, DefaultRootWindow(display), name);
    if (window == 0) usleep(25000);
  }
  if (window == 0) {
    fprintf(stderr, "bakeui_xkey: no window named %s\n", name);
    return 1;
  }
  // XTEST keys go to the focused window; a window manager may not be there to give it focus.
  XWarpPointer(display, None, window, 0, 0, 0, 0, kWidth / 2, kHeight / 2);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
  const KeyCode down = XKeysymToKeycode(display, XK_Down), up = XKeysymToKeycode(display, XK_Up);
  settle(display, damage, 200);
  double* took = calloc((size_t)keys, sizeof *took);
  int timedOut = 0;
  const double cpuBefore = pid ? cpuNs(pid) : 0;
  for (int i = 0; i < keys; ++i) {
    took[i] = timeKey(display, damage, damageEvent, i % 2 == 0 ? down : up);
    if (took[i] < 0) ++timedOut;
    settle(display, damage, 30);
  }
  const double cpuAfter = pid ? cpuNs(pid) : 0;
  qsort(took, (size_t)keys, sizeof *took, byValue);
  const double* timed = took + timedOut;  // the timed-out ones sort first, as -1
  const int n = keys - timedOut;
  if (n == 0) {
    fprintf(stderr, "bakeui_xkey: no key damaged the window\n");
    return 1;
  }
  printf("median_ms=%.3f p10_ms=%.3f p90_ms=%.3f keys=%d lost=%d", timed[n / 2], timed[n / 10],
         timed[n * 9 / 10], keys, timedOut);
  if (pid) printf(" cpu_us_per_key=%.1f", (cpuAfter - cpuBefore) / 1e3 / keys);
  printf("\n");
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "bare") == 0) return bareClient();
  if (argc == 2 && strcmp(argv[1], "split") == 0) return splitClient();
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "measure") == 0)
    return measure(argv[2], atoi(argv[3]), argc == 5 ? argv[4] : NULL);
  fputs("usage: bakeui_xkey bare | split | measure NAME KEYS [PID]\n", stderr);
  return 2;
}
