// Component wrappers: text reads and their buffers, dictionaries, type checks, origins of
// failures, locators and list walking.
#include "TestSupport.h"

#include "devaccess/ComponentIterator.h"
#include "devaccess/ComponentList.h"
#include "devaccess/ComponentLocator.h"
#include "devaccess/EnumPropertyF.h"
#include "devaccess/EnumPropertyI.h"
#include "devaccess/EnumPropertyI64.h"
#include "devaccess/Method.h"
#include "devaccess/PropertyS.h"

#include <climits>
#include <vector>

namespace devaccess_test {
namespace {

// Every test here works on components of the fully featured fixture device. base looks a component
// up on it by name.
class ComponentAccessTest : public LibraryTest {
protected:
    zkHandle base(const std::string& name) { return baseComponent(kFullSerial, name); }
};

// A value that fits the first buffer costs one readString call, and the long label costs exactly
// one retry. allCalls equalling the readString count shows that readS makes no other library call,
// not even a size query.
TEST_F(ComponentAccessTest, ReadSGrowsItsBufferOnlyToTheReportedSize) {
    struct Case {
        const char* property;
        std::string expected;
        uint64_t readStringCalls;
    };
    const Case cases[] = {
        {"Label", "camera", 1},
        {"Gain", "10", 1},
        {"LongLabel", longText(kLongText), 2},
    };
    for (const Case& c : cases) {
        const Property property(base(c.property));
        // Counting restarts after the wrapper is built, so calls made by the constructor are not
        // counted as reads.
        resetCounts();
        EXPECT_EQ(property.readS(), c.expected) << c.property;
        EXPECT_EQ(calls(ZK_OP_readString), c.readStringCalls) << c.property;
        EXPECT_EQ(allCalls(), c.readStringCalls) << c.property;
    }
    const Property longLabel(base("LongLabel"));
    resetCounts();
    // The array read of the same long text also needs exactly one retry of readStringArray.
    EXPECT_EQ(longLabel.readSArray("", ", ", 0, INT_MAX, 0), longText(kLongText));
    EXPECT_EQ(calls(ZK_OP_readStringArray), 2u);
}

// A library that answers "too small" without asking for more would never be satisfied.
TEST_F(ComponentAccessTest, ReadSStopsWhenTheLibraryAsksForNoLargerBuffer) {
    const Property label(base("Label"));
    resetCounts();
    // The first readString fails with PH_INPUT_BUFFER_TOO_SMALL. readS must turn that into
    // EInputBufferTooSmall after that single call, with the fixed library message and the readS
    // origin, and must not loop.
    zkTestFailCall(ZK_OP_readString, 1, PH_INPUT_BUFFER_TOO_SMALL);
    EXPECT_TRUE(throwsExactly<EInputBufferTooSmall>(
        [&] { label.readS(); }, PH_INPUT_BUFFER_TOO_SMALL,
        "The user supplied input buffer was too small for the result",
        origin("Property::readS", 2366)));
    EXPECT_EQ(calls(ZK_OP_readString), 1u);
}

TEST_F(ComponentAccessTest, PropertySReadsTheValueParameter) {
    // PropertyS::read returns the same text as readS, including text longer than the first buffer.
    EXPECT_EQ(PropertyS(base("Label")).read(), "camera");
    EXPECT_EQ(PropertyS(base("LongLabel")).read(), longText(kLongText));
}

// Text buffers start at 8192 bytes and grow sixfold: a 10000-character text needs the
// second size (49152), a 60000-character one the third (294912).
TEST_F(ComponentAccessTest, DictionaryBuffersGrowSixfoldUntilTheLongestTextFits) {
    // Each case gives the dictionary's texts in order and how many getIntDictionary calls the
    // longest text needs: 1, 2 or 3. getDictionarySize is called once in every case, so the entry
    // count is fetched once and only the text buffer is retried.
    struct Case {
        const char* property;
        std::vector<std::string> texts;
        uint64_t calls;
    };
    const Case intCases[] = {
        {"IntDict", {"One", "Two"}, 1},
        {"LongIntDict", {"One", longText(kLongText)}, 2},
        {"VeryLongIntDict", {longText(kVeryLongText), "Two"}, 3},
    };
    for (const Case& c : intCases) {
        const EnumPropertyI<int> property(base(c.property));
        resetCounts();
        const auto dictionary = property.getTranslationDict();
        EXPECT_EQ(calls(ZK_OP_getIntDictionary), c.calls) << c.property;
        EXPECT_EQ(calls(ZK_OP_getDictionarySize), 1u) << c.property;
        ASSERT_EQ(dictionary.size(), c.texts.size()) << c.property;
        for (std::size_t i = 0; i < dictionary.size(); ++i) {
            EXPECT_EQ(dictionary[i].first, c.texts[i]) << c.property << " entry " << i;
        }
    }
    // The second member of each pair is the integer value behind the text.
    const auto ints = EnumPropertyI<int>(base("IntDict")).getTranslationDict();
    EXPECT_EQ(ints[0].second, 1);
    EXPECT_EQ(ints[1].second, 2);

    resetCounts();
    // The double and 64-bit dictionaries of the fixture each need one retry. 4294967296 lies one
    // past the 32-bit unsigned range, so that entry shows the 64-bit wrapper keeps the full value.
    const auto doubles = EnumPropertyF<double>(base("DoubleDict")).getTranslationDict();
    EXPECT_EQ(calls(ZK_OP_getDoubleDictionary), 2u);
    ASSERT_EQ(doubles.size(), 2u);
    EXPECT_EQ(doubles[0], std::make_pair(std::string("Half"), 0.5));
    EXPECT_EQ(doubles[1].second, 1.5);

    resetCounts();
    const auto int64s = EnumPropertyI64<__int64>(base("Int64Dict")).getTranslationDict();
    EXPECT_EQ(calls(ZK_OP_getInt64Dictionary), 2u);
    ASSERT_EQ(int64s.size(), 2u);
    EXPECT_EQ(int64s[0], std::make_pair(std::string("Big"), __int64{4294967296}));
    EXPECT_EQ(int64s[1].second, -1);
}

// hasDictionary is false for Gain, and getTranslationDict then returns an empty list without
// calling getIntDictionary. The float and 64-bit wrappers also give empty lists.
TEST_F(ComponentAccessTest, APropertyWithoutDictionaryHasAnEmptyOne) {
    const EnumPropertyI<int> gain(base("Gain"));
    EXPECT_FALSE(gain.hasDictionary());
    resetCounts();
    EXPECT_TRUE(gain.getTranslationDict().empty());
    EXPECT_EQ(calls(ZK_OP_getIntDictionary), 0u);
    EXPECT_TRUE(EnumPropertyF<double>(base("Exposure")).getTranslationDict().empty());
    EXPECT_TRUE(EnumPropertyI64<__int64>(base("Counter")).getTranslationDict().empty());
}

TEST_F(ComponentAccessTest, TypedWrappersAcceptTheirTypes) {
    // Each wrapper checks the component's type in its constructor. The lambdas only construct, so
    // EXPECT_NO_THROW covers that check and nothing else.
    const std::pair<const char*, std::function<void(zkHandle)>> accepted[] = {
        {"Gain", [](zkHandle h) { EnumPropertyI<int>{h}; }},
        {"Counter", [](zkHandle h) { EnumPropertyI<int>{h}; }}, // 64-bit integers too
        {"Exposure", [](zkHandle h) { EnumPropertyF<double>{h}; }},
        {"Counter", [](zkHandle h) { EnumPropertyI64<__int64>{h}; }},
        {"Label", [](zkHandle h) { PropertyS{h}; }},
        {"Empty", [](zkHandle h) { ComponentList{h}; }},
        {"Sum@iii", [](zkHandle h) { Method{h}; }},
    };
    for (const auto& [component, construct] : accepted) {
        EXPECT_NO_THROW(construct(base(component))) << component;
    }
}

TEST_F(ComponentAccessTest, TypedWrappersRefuseOtherTypes) {
    // The class is compared through its type_index, and the code, the message naming the component
    // and the origin must all match.
    struct Case {
        const char* component;
        std::function<void(zkHandle)> construct;
        std::type_index expectedClass;
        int code;
        std::string message;
        std::string origin;
    };
    // The checks run one way only: the int wrapper accepts the 64-bit Counter, but the 64-bit
    // wrapper refuses the 32-bit Gain. Template wrappers report their instantiated names in the
    // origin. A list refused as a property, and a property refused as a list or a method, each get
    // their own exception class and code.
    const Case refused[] = {
        {"Exposure", [](zkHandle h) { EnumPropertyI<int>{h}; }, typeid(EInvalidValueType), -2016,
         "Property Exposure does not support this value type",
         origin("EnumPropertyI<int>::EnumPropertyI", 3018)},
        {"Exposure", [](zkHandle h) { EnumPropertyI<TBoolean>{h}; }, typeid(EInvalidValueType),
         -2016, "Property Exposure does not support this value type",
         origin("EnumPropertyI<enum Tolvex::revavaz::TBoolean>::EnumPropertyI", 3018)},
        {"Gain", [](zkHandle h) { EnumPropertyI64<__int64>{h}; }, typeid(EInvalidValueType), -2016,
         "Property Gain does not support this value type",
         origin("EnumPropertyI64<__int64>::EnumPropertyI64", 3848)},
        {"Counter", [](zkHandle h) { EnumPropertyF<double>{h}; }, typeid(EInvalidValueType), -2016,
         "Property Counter does not support this value type",
         origin("EnumPropertyF<double>::EnumPropertyF", 2678)},
        {"Empty", [](zkHandle h) { Property{h}; }, typeid(ENotAProperty), -2001,
         "Component Empty is not a property. Unable to perform property operation",
         origin("Property::Property", 2243)},
        {"Gain", [](zkHandle h) { ComponentList{h}; }, typeid(ENotAList), -2000,
         "Component Gain is not a list. Unable to perform list operation",
         origin("ComponentList::ComponentList", 1956)},
        {"Gain", [](zkHandle h) { Method{h}; }, typeid(ENotAMethod), -2002,
         "Component Gain is not a method. Unable to perform function call operation",
         origin("Method::Method", 1998)},
    };
    for (const Case& c : refused) {
        // The handle is looked up before the lambda, so any failure can only come from the
        // construction being tested.
        const zkHandle handle = base(c.component);
        EXPECT_TRUE(throwsExactly([&] { c.construct(handle); }, c.expectedClass, c.code, c.message,
                                  c.origin))
            << c.component;
    }
}

// Every operation names itself and its line in the origin of a failure; the injected code
// needs no name lookup, so the message is fixed.
TEST_F(ComponentAccessTest, FailuresCarryTheOriginOfTheirOperation) {
    // All wrappers are built before any failure is injected. Constructors call the library, as the
    // checkHandle case shows, and building one inside a case would use up that case's failure.
    const Property gain(base("Gain"));
    const EnumPropertyI<int> intGain(base("Gain"));
    const EnumPropertyI<int> intDict(base("IntDict"));
    const EnumPropertyI<TDeviceState> state(device(kFullSerial).state);
    const EnumPropertyF<double> exposure(base("Exposure"));
    const EnumPropertyI64<__int64> int64Dict(base("Int64Dict"));
    const EnumPropertyF<double> doubleDict(base("DoubleDict"));
    const ComponentList empty(base("Empty"));
    const Method sum(base("Sum@iii"));
    const zkHandle list = base("Outer");
    const zkHandle gainHandle = base("Gain");
    struct Case {
        zkOperation failing;
        std::function<void()> action;
        std::string origin;
    };
    // In each case the action must reach the failing operation. The sibling case calls firstChild
    // successfully before ++ fails. getDictionarySize appears twice, because getTranslationDict on
    // a property without a dictionary fails through dictSize and reports that origin, not its own.
    const Case cases[] = {
        {ZK_OP_checkHandle, [&] { Component{gainHandle}; },
         origin("ComponentAccess::ComponentAccess", 787)},
        {ZK_OP_getStringParameter, [&] { gain.name(); },
         origin("ComponentAccess::compGetStringParam", 777)},
        {ZK_OP_getChangedCounter, [&] { gain.changedCounter(); },
         origin("ComponentAccess::changedCounter", 868)},
        {ZK_OP_getAttributeChangedCounter, [&] { gain.changedCounterAttr(); },
         origin("ComponentAccess::changedCounterAttr", 893)},
        {ZK_OP_getType, [&] { gain.type(); }, origin("Component::type", 1147)},
        {ZK_OP_getFlags, [&] { gain.flags(); }, origin("Component::flags", 1004)},
        {ZK_OP_isDefault, [&] { gain.isDefault(); }, origin("Component::isDefault", 1045)},
        {ZK_OP_restoreDefault, [&] { gain.restoreDefault(); },
         origin("Component::restoreDefault", 1133)},
        {ZK_OP_getFirstChild, [&] { ComponentIterator(list).firstChild(); },
         origin("ComponentIterator::firstChild", 1924)},
        {ZK_OP_getNextSibling, [&] { ++ComponentIterator(list).firstChild(); },
         origin("ComponentIterator::operator ++", 1870)},
        {ZK_OP_getListSize, [&] { empty.size(); }, origin("ComponentList::size", 1969)},
        {ZK_OP_callMethod, [&] { sum.call("1 2", " "); }, origin("Method::call", 2052)},
        {ZK_OP_getValueCount, [&] { gain.valCount(); }, origin("Property::valCount", 2532)},
        {ZK_OP_isConstantDefined, [&] { gain.isConstDefined(ZK_VAL_MAX); },
         origin("Property::isConstDefined", 2321)},
        {ZK_OP_getDictionarySize, [&] { gain.dictSize(); }, origin("Property::dictSize", 2299)},
        {ZK_OP_getDictionarySize, [&] { intGain.getTranslationDict(); },
         origin("Property::dictSize", 2299)},
        {ZK_OP_readString, [&] { gain.readS(); }, origin("Property::readS", 2366)},
        {ZK_OP_readStringArray, [&] { gain.readSArray("", ", ", 0, INT_MAX, 0); },
         origin("Property::readSArray", 2433)},
        {ZK_OP_writeString, [&] { gain.writeS("1"); }, origin("Property::writeS", 2593)},
        {ZK_OP_readInt, [&] { intGain.read(); }, origin("EnumPropertyI<int>::read", 3141)},
        {ZK_OP_readInt, [&] { state.read(); },
         origin("EnumPropertyI<enum Tolvex::revavaz::TDeviceState>::read", 3141)},
        {ZK_OP_getIntDictionary, [&] { intDict.getTranslationDict(); },
         origin("EnumPropertyI<int>::getTranslationDict", 3080)},
        {ZK_OP_readDouble, [&] { exposure.read(); }, origin("EnumPropertyF<double>::read", 2802)},
        {ZK_OP_getDoubleDictionary, [&] { doubleDict.getTranslationDict(); },
         origin("EnumPropertyF<double>::getTranslationDict", 2741)},
        {ZK_OP_getInt64Dictionary, [&] { int64Dict.getTranslationDict(); },
         origin("EnumPropertyI64<__int64>::getTranslationDict", 3909)},
        {ZK_OP_findComponent, [&] { ComponentLocator(list).findComponent("Inner"); },
         origin("ComponentLocatorBase::findComponent", 1611)},
    };
    // Counting restarts and one failure is injected for every case, so no case sees another case's
    // failure.
    for (const Case& c : cases) {
        resetCounts();
        zkTestFailCall(c.failing, 1, PH_COMPONENT_ID_INVALID);
        EXPECT_TRUE(throwsExactly<EComponentIDInvalid>(c.action, PH_COMPONENT_ID_INVALID,
                                                       "Invalid component ID", c.origin))
            << zkTestOperationName(c.failing);
    }
}

TEST_F(ComponentAccessTest, ValuesAndConstantsRead) {
    const EnumPropertyI<int> gain(base("Gain"));
    EXPECT_EQ(gain.read(), 10);
    // read with a constant asks for that limit rather than the value: 255 for the maximum and 0
    // for the minimum. Gain has no step constant.
    EXPECT_EQ(gain.read(ZK_VAL_MAX), 255);
    EXPECT_EQ(gain.read(ZK_VAL_MIN), 0);
    EXPECT_TRUE(gain.isConstDefined(ZK_VAL_MAX));
    EXPECT_FALSE(gain.isConstDefined(ZK_VAL_STEP));
    EXPECT_EQ(gain.valCount(), 1);
    EXPECT_EQ(EnumPropertyF<double>(base("Exposure")).read(), 2.5);
    // The method receives "2 3" split at the space and returns their sum, 5.
    EXPECT_EQ(Method(base("Sum@iii")).call("2 3", " "), 5);
}

TEST_F(ComponentAccessTest, WriteAndRestoreDefault) {
    const Property gain(base("Gain"));
    // The changed counter is read before the write, so the comparison proves that the write moved
    // it.
    const int counter = gain.changedCounter();
    gain.writeS("42");
    EXPECT_EQ(gain.readS(), "42");
    EXPECT_NE(gain.changedCounter(), counter);
    EXPECT_FALSE(gain.isDefault());
    // restoreDefault returns a wrapper on the same component, and the value goes back to 10.
    EXPECT_EQ(gain.restoreDefault().handle(), gain.handle());
    EXPECT_EQ(gain.readS(), "10");
}

TEST_F(ComponentAccessTest, AbsentNamesGiveTheInvalidHandleWithoutException) {
    ComponentLocator locator(base("Outer"));
    resetCounts();
    // An absent name costs one findComponent call and gives the invalid handle, not an exception.
    EXPECT_EQ(locator.findComponent("NoSuchThing"), ZK_INVALID_HANDLE);
    EXPECT_EQ(calls(ZK_OP_findComponent), 1u);
    // Deep is not a direct child of Outer, so a hit shows the search goes below the first level.
    EXPECT_NE(locator.findComponent("Deep"), ZK_INVALID_HANDLE) << "searches every depth";

    EnumPropertyI<int> bound;
    EXPECT_FALSE(bound.isValid());
    // A failed bind returns false and leaves the wrapper on the invalid handle. The next bind on
    // the same wrapper still works.
    EXPECT_FALSE(locator.bindComponent(bound, "NoSuchThing"));
    EXPECT_EQ(bound.handle(), ZK_INVALID_HANDLE);
    EXPECT_TRUE(locator.bindComponent(bound, "Deep"));
    EXPECT_TRUE(bound.isValid());
    EXPECT_EQ(bound.read(), 3);
}

TEST_F(ComponentAccessTest, BindSearchBaseFollowsPathsAndCallsNothingForAnEmptyOne) {
    const zkHandle outer = base("Outer");
    ComponentLocator locator(base("Empty"));
    resetCounts();
    // With no path or an empty path the base itself becomes the search base, with no library call
    // at all. Both searchBase and handle then return it.
    EXPECT_EQ(locator.bindSearchBase(outer), outer);
    EXPECT_EQ(locator.bindSearchBase(outer, ""), outer);
    EXPECT_EQ(allCalls(), 0u);
    EXPECT_EQ(locator.searchBase(), outer);
    EXPECT_EQ(locator.handle(), outer);

    // Following a path moves only the search base. handle keeps the base that was passed in.
    const zkHandle inner = locator.bindSearchBase(outer, "Inner");
    EXPECT_EQ(Component(inner).name(), "Inner");
    EXPECT_EQ(locator.searchBase(), inner);
    EXPECT_EQ(locator.handle(), outer);

    try {
        locator.bindSearchBase(outer, "Missing/Path");
        FAIL() << "threw nothing";
    } catch (const TolvexRevavazException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "feature list 'Missing/Path' is not available for this device ");
        EXPECT_EQ(e.origin(), origin("ComponentLocatorBase::bindSearchBase", 1590));
    }
    EXPECT_EQ(locator.searchBase(), inner) << "a failed bind keeps the search base";
}

TEST_F(ComponentAccessTest, WalkingListsVisitsEveryEntryInOrder) {
    const auto names = [](zkHandle list) {
        std::vector<std::string> result;
        // The walk starts at firstChild and advances with ++ until the iterator is no longer
        // valid. An empty list gives an invalid first child, so the loop body never runs.
        for (ComponentIterator it = ComponentIterator(list).firstChild(); it.isValid(); ++it) {
            result.push_back(it.name());
        }
        return result;
    };
    EXPECT_TRUE(names(base("Empty")).empty());
    EXPECT_FALSE(ComponentIterator(base("Empty")).firstChild().isValid());
    EXPECT_EQ(names(base("Outer")), std::vector<std::string>{"Inner"});

    DeviceComponentLocator locator;
    // The device's setting list is found through its list type. The walk must return all 14
    // entries in list order, and the list's own size must agree with that count.
    const zkHandle settings = locator.bindSearchBaseList(&device(kFullSerial), ZK_DLT_SETTING);
    EXPECT_EQ(names(settings),
              (std::vector<std::string>{"Gain", "Exposure", "Counter", "Label", "LongLabel",
                                        "IntDict", "LongIntDict", "VeryLongIntDict", "DoubleDict",
                                        "Int64Dict", "Sum@iii", "Empty", "Outer", "Chunks"}));
    EXPECT_EQ(ComponentList(settings).size(), 14u);
}

TEST_F(ComponentAccessTest, IsValidNeverThrows) {
    // A default wrapper holds no handle. isValid only answers false there and throws nothing.
    EXPECT_FALSE(ComponentAccess().isValid());
    EXPECT_TRUE(ComponentAccess(base("Gain")).isValid());
}

} // namespace
} // namespace devaccess_test
