// Method rows: prototypes, calls with the field's text, reports and failures.

#include "PropModelFixture.h"

#include "propmodel/CPropDataMeth.h"

#include "optiontree/COptionTreeItemEdit.h"

namespace {

// Path from the top level to a row of the Functions list under the base image settings; Row()
// matches each part as a whole label or as the beginning of one.
QStringList FunctionRow(const QString& name) {
    return {"Image Settings [Base]", "Functions", name};
}

} // namespace

TEST_F(PropModelTest, MethodRowsAreLabelledWithTheirPrototype) {
    const struct {
        const char* name;
        const char* prototype;
    } cases[] = {
        {"int Sum( int, float )", "int Sum( int, float )"},
        {"void Nothing( void )", "void Nothing( void )"},
        {"int Broken( void )", "int Broken( void )"},
        {"int Odd( char *, void * )", "int Odd( char *, void * )"},
    };
    for (const auto& c : cases) {
        const COptionTreeItem* row = Row(FunctionRow(c.name));
        ASSERT_NE(row, nullptr) << c.name;
        // DataOf takes a non-const row, hence the cast; the prototype rebuilt from the method's
        // data must give back exactly the text of its row's label.
        EXPECT_EQ(DataOf<CPropDataMeth>(const_cast<COptionTreeItem*>(row)).BuildPrototype(),
                  c.prototype);
    }
    // A type letter with no known name gives an empty string, not a null pointer, so EXPECT_STREQ
    // can compare it.
    EXPECT_STREQ(CPropDataMeth::GetParamTypeName('x'), "");
}

TEST_F(PropModelTest, CallUsesTheFieldsTextAndReportsTheResult) {
    auto* sum = static_cast<COptionTreeItemEdit*>(Row(FunctionRow("int Sum( int, float )")));
    ASSERT_NE(sum, nullptr);
    // Only the editor's text changes and no PGN_VALUECHANGED is sent, so Call has to read the
    // field as it stands rather than committed parameters.
    sum->setText("1 2.5"); // typed, not confirmed
    DataOf<CPropDataMeth>(sum).Call(prompts);
    // prompts records each message box shown; an empty list means the call went through.
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join('|').toStdString();
    // The report is appended to the row's description: the arguments as typed, "1 2.5", then their
    // sum 3.
    EXPECT_EQ(sum->GetInfoText(), "Adds.[ Last call info: Sum( 1 2.5 ) = 3 ]");

    auto* nothing = static_cast<COptionTreeItemEdit*>(Row(FunctionRow("void Nothing( void )")));
    DataOf<CPropDataMeth>(nothing).Call(prompts);
    // A void function with no arguments reports empty parentheses and no "= result" part.
    EXPECT_EQ(nothing->GetInfoText(), "Does nothing.[ Last call info: Nothing(  ) ]");
}

TEST_F(PropModelTest, FailedCallIsShownInABoxAndLeavesTheDescription) {
    const struct {
        const char* row;
        const char* arguments;
        const char* codeName;
    } cases[] = {
        {"int Broken( void )", "", "PH_NO_WRITE_RIGHTS"},
        {"int Sum( int, float )", "1", "PH_WRONG_PARAM_COUNT"},
    };
    for (const auto& c : cases) {
        auto* row = static_cast<COptionTreeItemEdit*>(Row(FunctionRow(c.row)));
        ASSERT_NE(row, nullptr);
        const QString description = row->GetInfoText();
        // Cleared for each case, so the count of one box belongs to this call alone.
        prompts.texts.clear();
        row->setText(c.arguments);
        DataOf<CPropDataMeth>(row).Call(prompts);
        ASSERT_EQ(prompts.texts.size(), 1) << c.row;
        const QString& text = prompts.texts[0];
        // The function's name is the label's second space-separated word cut at "(": "int Sum(
        // int, float )" gives "Sum".
        const QString name = QString(c.row).section(' ', 1, 1).section('(', 0, 0);
        EXPECT_TRUE(text.startsWith("An error occured while executing function '" + name + "': "))
            << text.toStdString();
        EXPECT_TRUE(
            text.contains(QString("(") + c.codeName + ", Tolvex::revavaz::Method::call (line: "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(")\n")) << text.toStdString();
        // Unlike a successful call, a failure appends no report, so the description stays as it
        // was.
        EXPECT_EQ(row->GetInfoText(), description);
    }
}

TEST_F(PropModelTest, CommittedArgumentsSurviveARefresh) {
    auto* sum = static_cast<COptionTreeItemEdit*>(Row(FunctionRow("int Sum( int, float )")));
    sum->setText("4 5");
    // The notification a confirmed edit sends, with the grid's id 101; it stores the field's text
    // as the method's parameters.
    relay->OnOptionTreeNotify(101, {grid.get(), 101, PGN_VALUECHANGED, sum});
    EXPECT_EQ(DataOf<CPropDataMeth>(sum).Parameters(), "4 5");
    // With the counters reset the refresh repopulates the branch, so the text seen afterwards
    // comes from the stored parameters, not from the old editor.
    grid->ResetChangedCounters();
    grid->Refresh();
    EXPECT_EQ(sum->text(), "4 5");
}
