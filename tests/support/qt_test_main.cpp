// The main of every Qt test program: one QApplication for the whole run, the application
// object initialised as the program entry does, then GoogleTest.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/application.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Application()->Initialize();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
