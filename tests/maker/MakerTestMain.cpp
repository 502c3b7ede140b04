/*
 * Expands the shared test-program macro from QtTestMain.h, adding nothing of its own.
 */
#include "QtTestMain.h"

QUILLANE_QT_TEST_MAIN
