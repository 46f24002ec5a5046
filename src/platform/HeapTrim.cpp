#include "platform/HeapTrim.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool HeapTrimmer::frameEnded(double nowSeconds) {
    if (last_ < 0.0 || nowSeconds < last_) {
        // First frame, or a clock that went backwards: start counting again.
        last_ = nowSeconds;
        return false;
    }
    if (nowSeconds - last_ < interval_) return false;
    last_ = nowSeconds;
    trimHeap();
    return true;
}

bool trimHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}
