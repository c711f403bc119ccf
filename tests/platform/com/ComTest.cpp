/*
 * Object creation, apartment state and reference counting are tested here with a small class of
 * the test's own. The fixture registers a factory for that class, CoCreateInstance reaches it by
 * class id, and the factory hands out a Widget holding one reference for the caller. Tests must
 * initialise the apartment first, and TearDown unwinds whatever they leave. The live object count
 * is shared by the process, so tests compare it with a value taken beforehand.
 */
#include "platform/com/Com.h"
#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

namespace {

// The three ids differ in their first field alone. kOtherIid is the one Widget does not support.
const CLSID kWidgetClass = {0x1F00D001, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kWidgetIid = {0x1F00D002, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kOtherIid = {0x1F00D003, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
struct IWidget : IUnknown {
  virtual int Value() = 0;
};
#pragma GCC diagnostic pop

// Takes its counting from CountedObject, and forwards the interface's AddRef and Release to it.
class Widget final : public IWidget, private platform::com::CountedObject {
 public:
  // Both supported ids give the same pointer, with a reference added that the caller must release.
  // Any other id sets the output to null and adds none.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == kWidgetIid) {
      *object = static_cast<IWidget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return addReference(); }
  ULONG Release() override { return releaseReference(); }
  int Value() override { return 42; }
};

// Lives inside the fixture rather than on the heap, so AddRef and Release return fixed numbers and
// never delete it.
class WidgetFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* widget = new Widget();
    const HRESULT result = widget->QueryInterface(riid, object);
    // Drops the reference from construction. After a successful query the count goes from 2 to 1,
    // the caller's. After a refused one it reaches 0 and the widget is freed.
    widget->Release();
    return result;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class ComTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::com::registerInprocServer(kWidgetClass, &factory_); }
  // Initialisation nests and outlasts a test, so the loop runs until the count is used up;
  // otherwise the next test would start initialised.
  void TearDown() override {
    platform::com::unregisterInprocServer(kWidgetClass);
    while (platform::com::isApartmentInitialised()) CoUninitialize();
  }
  WidgetFactory factory_;
};

TEST_F(ComTest, CreationNeedsAnInitialisedApartment) {
  // A non-null start value shows that the failing call itself cleared the pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, CLSCTX_INPROC_SERVER, kWidgetIid, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);

  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // nested
  CoUninitialize();
  EXPECT_TRUE(platform::com::isApartmentInitialised());
  CoUninitialize();
  EXPECT_FALSE(platform::com::isApartmentInitialised());
  CoUninitialize();  // unbalanced: ignored
  // S_OK rather than S_FALSE or an error: the extra uninitialise did not push the count below
  // zero.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
}

TEST_F(ComTest, CreationFailuresHandOutNothing) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  const CLSID unknownClass = {0xDEAD, 0, 0, {0}};
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(unknownClass, nullptr, CLSCTX_INPROC_SERVER, kWidgetIid, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  // The class is registered in-process, so asking for a local server alone does not find it.
  EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, CLSCTX_LOCAL_SERVER, kWidgetIid, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, CLSCTX_INPROC_SERVER, kWidgetIid, nullptr), E_POINTER);

  Widget* outer = new Widget();
  EXPECT_EQ(CoCreateInstance(kWidgetClass, outer, CLSCTX_INPROC_SERVER, kWidgetIid, &object), CLASS_E_NOAGGREGATION);
  outer->Release();

  // Taken after the outer widget is released, so that its end does not disturb the comparison.
  const long before = platform::com::liveObjectCount();
  EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, CLSCTX_INPROC_SERVER, kOtherIid, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(platform::com::liveObjectCount(), before);  // the refused object was freed
}

TEST_F(ComTest, ReferenceCountsDecideTheObjectsLifetime) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  const long before = platform::com::liveObjectCount();
  IWidget* widget = nullptr;
  ASSERT_EQ(CoCreateInstance(kWidgetClass, nullptr, CLSCTX_ALL, kWidgetIid, reinterpret_cast<void**>(&widget)), S_OK);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->Value(), 42);
  EXPECT_EQ(platform::com::liveObjectCount(), before + 1);

  IUnknown* unknown = nullptr;
  ASSERT_EQ(widget->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // The three references are the one from creation, the one held by unknown and this one.
  EXPECT_EQ(widget->AddRef(), 3u);
  EXPECT_EQ(widget->Release(), 2u);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(widget->QueryInterface(kOtherIid, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  // Releasing through the other interface pointer lowers the same count, and the widget stays
  // alive for its last holder.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(platform::com::liveObjectCount(), before + 1);
  EXPECT_EQ(widget->Release(), 0u);
  EXPECT_EQ(platform::com::liveObjectCount(), before);
}

TEST(GuidTest, EqualityComparesAllSixteenBytes) {
  GUID a = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  GUID b = a;
  EXPECT_TRUE(IsEqualGUID(a, b));
  // Changes the very last byte, which a comparison that stopped early would miss.
  b.Data4[7] = 9;
  EXPECT_FALSE(IsEqualGUID(a, b));
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(IsEqualGUID(IID_IUnknown, IID_IClassFactory));
}

}  // namespace
