#include <QApplication>
#include <gtest/gtest.h>

// The windows need an application object with a window system (offscreen).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
