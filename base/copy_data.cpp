// Passing a block of data to another program's window.
#include <moxutil.h>

// Windows tools handed their report to a host window with a synchronous copy-data message. There
// is no window-message service and no host window on this platform, so nothing is sent and the
// answer is 0, the result a message to no window gives; callers already treat 0 as "not taken".
extern "C" intptr_t CopyData(void* window, intptr_t sender, uint32_t dataWord, uint32_t length,
                             const void* data) {
  (void)window;
  (void)sender;
  (void)dataWord;
  (void)length;
  (void)data;
  return 0;
}
