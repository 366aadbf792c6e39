// Codes to exceptions: class, message, origin, and the name and limit lookups behind them.
#include "TestSupport.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/Property.h"

namespace devaccess_test {
namespace {

// Inherits LibraryTest, whose SetUp and TearDown wrap each test's own DeviceManager in zkTestReset
// calls, so every test starts from the fixture devices again.
class ErrorModelTest : public LibraryTest {};

// One expectation per row. expectedClass is compared against the dynamic type by type_index, so a
// subclass or base of the class fails the check. The message is the full what() text.
struct MessageRow {
    int code;
    std::type_index expectedClass;
    std::string message;
};

// One row per class of the message table; NAME is "Gain" (limits 0 and 255), EXTRA "500".
TEST_F(ErrorModelTest, EveryCodeThrowsItsClassWithItsMessage) {
    // Messages that name a component read the name Gain through this handle when the exception is
    // built.
    const zkHandle gain = baseComponent(kFullSerial, "Gain");
    // Codes without a class of their own fall back to the base exception, with the extra argument
    // in parentheses, here Unknown error(500).
    const std::string unknown = "Unknown error(500)";
    // Texts with Gain name the component, texts with 500 quote the extra argument, and the range
    // rows also quote the limits 255 and 0 read from the property. EDeviceManager rows take the
    // extra text alone as their message. The unknown rows border the device-manager bands: -2100
    // and -2133 and -2140 to -2143 map to EDeviceManager, while -2099, -2134, -2139 and -2144 just
    // outside do not.
    const MessageRow rows[] = {
        {-2000, typeid(ENotAList),
         "Component Gain is not a list. Unable to perform list operation"},
        {-2001, typeid(ENotAProperty),
         "Component Gain is not a property. Unable to perform property operation"},
        {-2002, typeid(ENotAMethod),
         "Component Gain is not a method. Unable to perform function call operation"},
        {-2003, typeid(ENoReadRights), "No read rights for component Gain"},
        {-2004, typeid(ENoWriteRights), "No write rights for component Gain"},
        {-2005, typeid(ENoModifySizeRights),
         "Component Gains size is fixed and therefore cannot be modified"},
        {-2006, typeid(EIncompatibleComponents),
         "Component Gain has been compared with an incompatible type (might differ in "
         "components, size, etc.)"},
        {-2007, typeid(ENoUserAllocatedMemory),
         "Component Gain is missing the cfUserAllocatedMemory flag for this operation"},
        {-2008, typeid(EUnsupportedParameter), "Unsupported parameter"},
        {-2009, typeid(ESizeMismatch), "Size mismatch during query of values for Gain"},
        {-2010, typeid(EImplementationMissing), "This feature has not been implemented so far"},
        {-2012, typeid(EInvalidValue), "Invalid value for property Gain"},
        {-2013, typeid(ETranslationTableCorrupted),
         "The translation dictionary of Gain is corrupted"},
        {-2014, typeid(EValIDOutOfBounds), "Value ID out of bounds for Gain"},
        {-2015, typeid(ETranslationTableNotDefined),
         "Translation dictionary has not been defined for property Gain"},
        {-2016, typeid(EInvalidValueType), "Property Gain does not support this value type"},
        {-2017, typeid(EValTooLarge),
         "The value 500 is higher than the maximum value(255) for property Gain"},
        {-2018, typeid(EValTooSmall),
         "The value(500) is smaller than the minimum value(0) for property Gain"},
        {-2019, typeid(EComponentNotFound), "500"},
        {-2020, typeid(EInvalidListID), "Invalid proplist ID"},
        {-2021, typeid(EComponentIDInvalid), "Invalid component ID"},
        {-2022, typeid(EListEntryOccupied), "List entry occupied already"},
        {-2025, typeid(ECantAccessData), "Cannot access data from 500"},
        {-2026, typeid(EMethodPtrInvalid), "The function pointer for Method Gain is invalid"},
        {-2027, typeid(EInvalidParameterList), "The functions parameter list is invalid"},
        {-2029, typeid(EInvalidInputParameter),
         "One or more of the input parameters are invalid ( unassigned pointers? )"},
        {-2031, typeid(EInputBufferTooSmall),
         "The user supplied input buffer was too small for the result"},
        {-2032, typeid(EWrongParamCount), "Wrong parameter count"},
        {-2033, typeid(EUnsupportedOperation), "This component does not support this operation"},
        {-2034, typeid(ECantSerializeData), "No serialize rights for list Gain"},
        {-2035, typeid(EInvalidFileContent),
         "The file 500 does not contain valid data for this operation"},
        {-2036, typeid(ECantAllocateNewList),
         "Cannot allocate a new list until an old one has been deleted."},
        {-2037, typeid(ECantRegisterComponent), "Cannot register component in the current list."},
        {-2038, typeid(EValidationFailed),
         "The assigned value doesn't pass the validation test for property Gain"},
        {-2100, typeid(EDeviceManager), "500"},
        {-2133, typeid(EDeviceManager), "500"},
        {-2140, typeid(EDeviceManager), "500"},
        {-2142, typeid(EDeviceManager), "500"},
        {-2143, typeid(EDeviceManager), "500"},
        {-2011, typeid(TolvexRevavazException), unknown},
        {-2023, typeid(TolvexRevavazException), unknown},
        {-2030, typeid(TolvexRevavazException), unknown},
        {-2039, typeid(TolvexRevavazException), unknown},
        {-2099, typeid(TolvexRevavazException), unknown},
        {-2134, typeid(TolvexRevavazException), unknown},
        {-2139, typeid(TolvexRevavazException), unknown},
        {-2144, typeid(TolvexRevavazException), unknown},
        {-1, typeid(TolvexRevavazException), unknown},
    };
    // Every row raises with the same function name and 42, so the origin must read that name
    // followed by (line: 42). The code is streamed because the row loop would otherwise hide which
    // row failed.
    for (const MessageRow& row : rows) {
        EXPECT_TRUE(throwsExactly(
            [&] { throwFromErrorCode("Tolvex::revavaz::Probe::run", 42, row.code, gain, "500"); },
            row.expectedClass, row.code, row.message, "Tolvex::revavaz::Probe::run (line: 42)"))
            << "code " << row.code;
    }
}

// An out-of-range writeS raises from the write itself. Each message quotes the text as written and
// the limit on the side that was crossed: 255 for 500 and 0 for -7.
TEST_F(ErrorModelTest, RangeErrorsOfAWriteQuoteTheTextAndTheLimit) {
    const Property gain(baseComponent(kFullSerial, "Gain"));
    EXPECT_TRUE(throwsExactly<EValTooLarge>(
        [&] { gain.writeS("500"); }, -2017,
        "The value 500 is higher than the maximum value(255) for property Gain",
        origin("Property::writeS", 2593)));
    EXPECT_TRUE(throwsExactly<EValTooSmall>(
        [&] { gain.writeS("-7"); }, -2018,
        "The value(-7) is smaller than the minimum value(0) for property Gain",
        origin("Property::writeS", 2593)));
    EXPECT_EQ(gain.readS(), "10") << "a failed write changes nothing";
}

// Both expected origins are the caller's, so neither message looked up a name through the invalid
// handle -1. -2120 lies inside the device-manager band, so its message is the extra text exactly
// as passed.
TEST_F(ErrorModelTest, MessagesWithoutComponentOrExtraText) {
    EXPECT_TRUE(throwsExactly<TolvexRevavazException>(
        [] { throwFromErrorCode("Tolvex::revavaz::Probe::run", 7, -2030, -1, ""); }, -2030,
        "Unknown error()", "Tolvex::revavaz::Probe::run (line: 7)"));
    EXPECT_TRUE(throwsExactly<EDeviceManager>(
        [] { throwFromErrorCode("Tolvex::revavaz::Probe::run", 7, -2120, -1, "DMR_Init failed"); },
        -2120, "DMR_Init failed", "Tolvex::revavaz::Probe::run (line: 7)"));
}

// The name an exception reports must be the library's own errorCodeToString for the same code, and
// that name must not be empty.
TEST_F(ErrorModelTest, ErrorCodeNameIsTheLibrarysName) {
    try {
        throwFromErrorCode("f", 1, DEV_NOT_FOUND, -1, "x");
    } catch (const TolvexRevavazException& e) {
        EXPECT_EQ(e.errorCodeName(), errorCodeToString(DEV_NOT_FOUND));
        EXPECT_FALSE(e.errorCodeName().empty());
    }
}

TEST_F(ErrorModelTest, GroupsCatchTheirMembersOnly) {
    const zkHandle gain = baseComponent(kFullSerial, "Gain");
    // The EProperty handler comes first, so true means a property class. The base handler then
    // catches every other library exception, so false means it was thrown but is not a property
    // error.
    const auto caughtAsProperty = [gain](int code) {
        try {
            throwFromErrorCode("f", 1, code, gain, "1");
        } catch (const EProperty&) {
            return true;
        } catch (const TolvexRevavazException&) {
            return false;
        }
    };
    EXPECT_TRUE(caughtAsProperty(PH_VALUE_TOO_SMALL));
    EXPECT_TRUE(caughtAsProperty(PH_INVALID_VALUE_TYPE));
    EXPECT_FALSE(caughtAsProperty(PH_NOT_A_LIST));
    EXPECT_FALSE(caughtAsProperty(PH_COMPONENT_NOT_FOUND));

    // EXPECT_THROW accepts any subclass, so these calls check the family each code's class derives
    // from. They pass no extra text, relying on that argument's default.
    EXPECT_THROW(throwFromErrorCode("f", 1, PH_NOT_A_LIST, gain), EComponent);
    EXPECT_THROW(throwFromErrorCode("f", 1, PH_COMPONENT_NOT_FOUND, gain), EPropertyList);
    EXPECT_THROW(throwFromErrorCode("f", 1, PH_METHOD_PTR_INVALID, gain), EMethod);
    EXPECT_THROW(throwFromErrorCode("f", 1, PH_WRONG_PARAM_COUNT, gain), EPropertyHandling);
    // Device-manager codes must also be catchable as std::runtime_error.
    EXPECT_THROW(throwFromErrorCode("f", 1, DEV_NOT_FOUND, gain), std::runtime_error);
}

// The name lookup of a message may fail in turn; its own exception surfaces instead, and a
// lookup that keeps failing is not repeated for the nested message.
TEST_F(ErrorModelTest, AFailingNameLookupSurfacesOnceWithoutRecursion) {
    const zkHandle gain = baseComponent(kFullSerial, "Gain");
    // Failing calls 1 to 20 of getStringParameter makes every name lookup fail with
    // PH_NO_READ_RIGHTS. Raising PH_NO_WRITE_RIGHTS then tries to read Gain, that read raises
    // ENoReadRights from compGetStringParam, and the nested message has an empty name.
    resetCounts();
    for (uint64_t call = 1; call <= 20; ++call) {
        zkTestFailCall(ZK_OP_getStringParameter, call, PH_NO_READ_RIGHTS);
    }
    EXPECT_TRUE(throwsExactly<ENoReadRights>(
        [gain] { throwFromErrorCode("f", 1, PH_NO_WRITE_RIGHTS, gain); }, PH_NO_READ_RIGHTS,
        "No read rights for component ", origin("ComponentAccess::compGetStringParam", 777)));
    // A single call shows that the nested ENoReadRights was built without a second name lookup.
    EXPECT_EQ(calls(ZK_OP_getStringParameter), 1u);
}

// The same holds for the limit of a range message: a limit read that fails with a range code
// of its own surfaces without reading a limit again.
TEST_F(ErrorModelTest, AFailingLimitLookupSurfacesOnceWithoutRecursion) {
    // Every readString fails with PH_VALUE_TOO_LARGE. Writing 500 fails the range check, and the
    // message then reads the maximum through readS. That read raises its own EValTooLarge, whose
    // value, limit and name stay empty.
    const Property gain(baseComponent(kFullSerial, "Gain"));
    resetCounts();
    for (uint64_t call = 1; call <= 20; ++call) {
        zkTestFailCall(ZK_OP_readString, call, PH_VALUE_TOO_LARGE);
    }
    EXPECT_TRUE(
        throwsExactly<EValTooLarge>([&] { gain.writeS("500"); }, PH_VALUE_TOO_LARGE,
                                    "The value  is higher than the maximum value() for property ",
                                    origin("Property::readS", 2366)));
    // One readString call means the nested range message read no limit of its own.
    EXPECT_EQ(calls(ZK_OP_readString), 1u);
}

// With handle -1 the name lookup for the read-rights message fails, and that failure's exception
// replaces the requested one. rfind at position 0 is a prefix test on the origin.
TEST_F(ErrorModelTest, AnInvalidHandleSurfacesTheFailedNameLookup) {
    try {
        throwFromErrorCode("Tolvex::revavaz::Probe::run", 1, PH_NO_READ_RIGHTS, -1);
        FAIL() << "threw nothing";
    } catch (const TolvexRevavazException& e) {
        EXPECT_NE(e.origin(), "Tolvex::revavaz::Probe::run (line: 1)");
        EXPECT_EQ(e.origin().rfind("Tolvex::revavaz::ComponentAccess::", 0), 0u) << e.origin();
    }
}

// Messages read their name through the handle the raise was given: a locator's own list (not
// the search base it searched below), its previous own list for a failed bind, and -1 for the
// library and device operations, whose failing name lookup then surfaces instead.
TEST_F(ErrorModelTest, RaisesNameTheHandleTheirOperationWorkedOn) {
    const zkHandle outer = baseComponent(kFullSerial, "Outer");
    ComponentLocator belowInner(outer);
    // belowInner keeps Outer as its own list while its search base becomes Inner below it. The
    // first case therefore expects Outer in the message, not Inner.
    belowInner.bindSearchBase(outer, "Inner");
    // onEmpty owns Empty. Its failed bind to Inner must still name Empty, the list it had before
    // the bind.
    ComponentLocator onEmpty(baseComponent(kFullSerial, "Empty"));
    Device& camera = device(kFullSerial);
    const std::string notAList = " is not a list. Unable to perform list operation";
    // failing is the operation whose first call is made to fail; the remaining fields are passed
    // to throwsExactly as they stand.
    struct Case {
        zkOperation failing;
        std::function<void()> action;
        std::type_index expectedClass;
        int code;
        std::string message;
        std::string origin;
    };
    // The last three cases raise from device or library operations with handle -1. Their name
    // lookup then fails, so EComponentIDInvalid from the ComponentAccess constructor surfaces
    // instead of ENotAList.
    const Case cases[] = {
        {ZK_OP_findComponent, [&] { belowInner.findComponent("Deep"); }, typeid(ENotAList),
         PH_NOT_A_LIST, "Component Outer" + notAList,
         origin("ComponentLocatorBase::findComponent", 1611)},
        {ZK_OP_findComponent, [&] { onEmpty.bindSearchBase(outer, "Inner"); }, typeid(ENotAList),
         PH_NOT_A_LIST, "Component Empty" + notAList,
         origin("ComponentLocatorBase::bindSearchBase", 1590)},
        {ZK_OP_openDevice,
         [&] {
             // Closing first makes the following open reach openDevice, so that call can fail.
             camera.close();
             camera.open();
         },
         typeid(EComponentIDInvalid), PH_COMPONENT_ID_INVALID, "Invalid component ID",
         origin("ComponentAccess::ComponentAccess", 787)},
        {ZK_OP_findDriverList,
         [&] { DeviceComponentLocator().bindSearchBaseList(&camera, ZK_DLT_STATISTICS); },
         typeid(EComponentIDInvalid), PH_COMPONENT_ID_INVALID, "Invalid component ID",
         origin("ComponentAccess::ComponentAccess", 787)},
        {ZK_OP_DMR_Init, [] { DeviceManager second; }, typeid(EComponentIDInvalid),
         PH_COMPONENT_ID_INVALID, "Invalid component ID",
         origin("ComponentAccess::ComponentAccess", 787)},
    };
    // Counts are reset per case, and only the first call of the case's operation is made to fail.
    for (const Case& c : cases) {
        resetCounts();
        zkTestFailCall(c.failing, 1, PH_NOT_A_LIST);
        EXPECT_TRUE(throwsExactly(c.action, c.expectedClass, c.code, c.message, c.origin))
            << zkTestOperationName(c.failing);
    }
}

} // namespace
} // namespace devaccess_test
