/*
 * Defines a gtest main in which the QApplication is created first, then the inbox is set up before
 * gtest parses its flags, the tests run, and the inbox is shut down while the application still
 * lives.
 */
#pragma once
// A gtest main that first creates the QApplication (offscreen in tests) and the inbox.
#include <QApplication>
#include <gtest/gtest.h>

#include "Inbox.h"

// QApplication takes argc and argv before gtest, so Qt's own options are removed before gtest
// reads the rest.
#define QUILLANE_QT_TEST_MAIN                                                                     \
    int main(int argc, char** argv)                                                              \
    {                                                                                            \
        QApplication app(argc, argv);                                                            \
        InitInbox();                                                                             \
        ::testing::InitGoogleTest(&argc, argv);                                                  \
        const int rc = RUN_ALL_TESTS();                                                          \
        ShutdownInbox();                                                                         \
        return rc;                                                                               \
    }
