#include "ViewerTestMain.h"
QUILLANE_VIEWER_TEST_MAIN
