// The service table: create, open, start, reconfigure, delete and the
// handles that keep a deleted service until they close.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// Drives the service control calls against a table that a test can reset, query and script to
// fail. Tests open a manager, create or open services through it, and read the stored state back
// with PlatServiceQuery, which takes a name and needs no handle. Teardown checks for open handles
// before it resets the table, so a test has to close its manager and service handles.
class ServiceControlTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override { PlatServiceReset(); }
  void TearDown() override {
    EXPECT_EQ(PlatServiceOpenHandles(), 0u);
    PlatServiceReset();
  }
  // Everything but the name and start type is fixed, so tests can compare the stored configuration
  // with known values.
  SC_HANDLE Create(SC_HANDLE scm, const char16_t* name, DWORD start = SERVICE_AUTO_START) {
    return CreateServiceW(scm, name, u"Display", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, start,
                          SERVICE_ERROR_NORMAL, u"\"C:\\x\\svc.exe\"", nullptr, nullptr, nullptr, nullptr,
                          nullptr);
  }
};

TEST_F(ServiceControlTest, CreatedServiceStartsOnceAndKeepsItsConfiguration) {
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(scm, nullptr);
  EXPECT_EQ(OpenServiceW(scm, u"Loader", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_DOES_NOT_EXIST));
  SC_HANDLE svc = Create(scm, u"Loader");
  ASSERT_NE(svc, nullptr);
  EXPECT_EQ(Create(scm, u"LOADER"), nullptr) << "names are compared without case";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_EXISTS));

  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(svc, &status));
  EXPECT_EQ(status.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_TRUE(StartServiceW(svc, 0, nullptr));
  EXPECT_FALSE(StartServiceW(svc, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_ALREADY_RUNNING));
  // SERVICE_NO_CHANGE and null pointers leave a setting as it was: only the start type and display
  // name change, and the binary path checked below stays.
  EXPECT_TRUE(ChangeServiceConfigW(svc, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, u"New Display"));
  PLAT_SERVICE_INFO info;
  ASSERT_TRUE(PlatServiceQuery(u"loader", &info));
  EXPECT_EQ(std::u16string(info.szBinaryPath), u"\"C:\\x\\svc.exe\"");
  EXPECT_EQ(std::u16string(info.szDisplayName), u"New Display");
  EXPECT_EQ(info.dwStartType, DWORD(SERVICE_DEMAND_START));
  EXPECT_EQ(info.dwServiceType, DWORD(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(info.dwCurrentState, DWORD(SERVICE_RUNNING));
  // The second start was refused and must not count.
  EXPECT_EQ(info.dwStartCount, 1u);
  EXPECT_TRUE(CloseServiceHandle(svc));
  EXPECT_FALSE(CloseServiceHandle(svc));
  EXPECT_TRUE(CloseServiceHandle(scm));
}

TEST_F(ServiceControlTest, DeletedServiceGoesWithItsLastHandle) {
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE a = Create(scm, u"Loader");
  SC_HANDLE b = OpenServiceW(scm, u"Loader", SERVICE_ALL_ACCESS);
  ASSERT_NE(b, nullptr);
  // With a and b both open, deletion only marks the service: another delete or open fails, but the
  // entry stays until the last handle closes.
  EXPECT_TRUE(DeleteService(a));
  EXPECT_FALSE(DeleteService(b));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_MARKED_FOR_DELETE));
  EXPECT_EQ(OpenServiceW(scm, u"Loader", SERVICE_ALL_ACCESS), nullptr);
  CloseServiceHandle(a);
  // Passing null for the info asks only whether the service exists. Closing a leaves b, so it
  // still does.
  EXPECT_TRUE(PlatServiceQuery(u"Loader", nullptr));
  CloseServiceHandle(b);
  EXPECT_FALSE(PlatServiceQuery(u"Loader", nullptr));
  CloseServiceHandle(scm);
}

TEST_F(ServiceControlTest, ScriptedFailuresAndRemoteManagersAreRefused) {
  EXPECT_EQ(OpenSCManagerW(u"\\\\server", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  // A scripted failure is used up by one call, so the same open succeeds right after it.
  PlatServiceFailNext("OpenSCManagerW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(scm, nullptr);
  PlatServiceFailNext("CreateServiceW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(Create(scm, u"Loader"), nullptr);
  // The refused creation must leave no entry behind.
  EXPECT_FALSE(PlatServiceQuery(u"Loader", nullptr));
  // A disabled service can be created and opened; it is the start that is refused.
  SC_HANDLE svc = Create(scm, u"Disabled", SERVICE_DISABLED);
  EXPECT_FALSE(StartServiceW(svc, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_DISABLED));
  EXPECT_EQ(OpenServiceW(svc, u"Disabled", SERVICE_ALL_ACCESS), nullptr) << "a service handle is no manager";
  CloseServiceHandle(svc);
  CloseServiceHandle(scm);
}

}  // namespace
