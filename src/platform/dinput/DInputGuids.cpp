// The DirectInput ids, and the registration of the DirectInput class with COM.
// Both sit in this file so that any program that names CLSID_DirectInput also
// links the registration.
#include "platform/com/Com.h"
#include "platform/dinput/DInputTypes.h"
#include "platform/dinput/DirectInputObject.h"

namespace {
// Last eight bytes shared by the ids that objectType builds.
constexpr BYTE kAxisTail[8] = {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
// Builds an id from its first two fields; the third field and the tail are fixed. Class ids and
// some interface ids use it as well as the object types.
constexpr GUID objectType(DWORD data1, WORD data2) {
  return GUID{data1, data2, 0x11CF, {kAxisTail[0], kAxisTail[1], kAxisTail[2], kAxisTail[3], kAxisTail[4],
                                     kAxisTail[5], kAxisTail[6], kAxisTail[7]}};
}
}  // namespace

const GUID GUID_XAxis = objectType(0xA36D02E0, 0xC9F3);
const GUID GUID_YAxis = objectType(0xA36D02E1, 0xC9F3);
const GUID GUID_ZAxis = objectType(0xA36D02E2, 0xC9F3);
// The numbers do not follow the axis order: Rx and Ry end in F4 and F5, while Rz ends in E3, right
// after Z.
const GUID GUID_RxAxis = objectType(0xA36D02F4, 0xC9F3);
const GUID GUID_RyAxis = objectType(0xA36D02F5, 0xC9F3);
const GUID GUID_RzAxis = objectType(0xA36D02E3, 0xC9F3);
const GUID GUID_Slider = objectType(0xA36D02E4, 0xC9F3);
const GUID GUID_Button = objectType(0xA36D02F0, 0xC9F3);
const GUID GUID_Key = objectType(0x55728220, 0xD33C);
const GUID GUID_POV = objectType(0xA36D02F2, 0xC9F3);
const GUID GUID_Unknown = objectType(0xA36D02F3, 0xC9F3);

const GUID GUID_SysMouse = objectType(0x6F1D2B60, 0xD5A0);
const GUID GUID_SysKeyboard = objectType(0x6F1D2B61, 0xD5A0);

const CLSID CLSID_DirectInput = objectType(0x25E609E0, 0xB259);
const CLSID CLSID_DirectInputDevice = objectType(0x25E609E1, 0xB259);

// Written out in full because their tail differs from kAxisTail in its second byte.
const IID IID_IDirectInputA = {0x89521360, 0xAA8A, 0x11CF, {0xBF, 0xCC, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInputW = {0x89521361, 0xAA8A, 0x11CF, {0xBF, 0xCC, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInput2A = {0x5944E662, 0xAA8A, 0x11CF, {0xBF, 0xCC, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInput2W = {0x5944E663, 0xAA8A, 0x11CF, {0xBF, 0xCC, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The version 7 ids differ in the third field too, so objectType cannot build them.
const IID IID_IDirectInput7A = {0x9A4CB684, 0x236D, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
const IID IID_IDirectInput7W = {0x9A4CB685, 0x236D, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
const IID IID_IDirectInputDeviceA = objectType(0x5944E680, 0xC92E);
const IID IID_IDirectInputDevice2A = objectType(0x5944E682, 0xC92E);
const IID IID_IDirectInputDevice7A = {0x57D7C6BC, 0x2356, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
const IID IID_IDirectInputDevice7W = {0x57D7C6BD, 0x2356, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};

namespace {
// The variable exists only so that its initialiser runs the registration during static
// initialisation. The comma operator discards the call's result and yields true, so the flag says
// nothing about success. Globals in other source files may not be constructed yet at that point,
// so neither the factory nor the registration may depend on their having been initialised.
const bool g_directInputRegistered =
    (platform::com::registerInprocServer(CLSID_DirectInput, platform::dinput::directInputClassFactory()), true);
}
