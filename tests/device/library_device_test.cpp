/*
 * Binds tower libraries at run time and checks both ways LibraryDevice::Bind can end: a device
 * whose calls reach the library, or a null device with an error text that says what was missing.
 */
#include "device/library_device.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LibraryDevice, BindsAllFiveFunctionsAndCallsThrough) {
    auto bound = LibraryDevice::Bind(FAKE_TOWER_FULL);
    ASSERT_NE(bound.device, nullptr) << bound.error;
    EXPECT_EQ(bound.device->Open(), 0);
    // The result 1204 is 12 * 100 + 4, and 60 below is 3 + 3 + 21 + 33, so the arguments must
    // arrive intact.
    EXPECT_EQ(bound.device->SetLight(12, 4), 1204);
    EXPECT_EQ(bound.device->SetBuzEx(3, 3, 21, 33), 60);
}

TEST(LibraryDevice, AMissingFunctionIsAnErrorNamingLibraryAndFunction) {
    auto bound = LibraryDevice::Bind(FAKE_TOWER_NO_BUZZER);
    EXPECT_EQ(bound.device, nullptr);
    EXPECT_NE(bound.error.find(FAKE_TOWER_NO_BUZZER), std::string::npos) << bound.error;
    EXPECT_NE(bound.error.find("SLT_SetBuzEx"), std::string::npos) << bound.error;
    // This wording is the glibc loader's own, passed on in the error.
    EXPECT_NE(bound.error.find("undefined symbol"), std::string::npos) << bound.error;
}

TEST(LibraryDevice, AMissingLibraryIsAnErrorWithTheLoadersReason) {
    auto bound = LibraryDevice::Bind("libUSB_ZEM_Tower_absent.so");
    EXPECT_EQ(bound.device, nullptr);
    EXPECT_NE(bound.error.find("libUSB_ZEM_Tower_absent.so"), std::string::npos) << bound.error;
    EXPECT_NE(bound.error.find("No such file"), std::string::npos) << bound.error;
}

}  // namespace
}  // namespace qv
