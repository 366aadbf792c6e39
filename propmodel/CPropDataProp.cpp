/*
 * Shows one property, or one element of it, as a spinner, edit or combo box row chosen from the
 * library's editor traits. CreateItem reads what it needs, records the kind with SetItemKind and
 * inserts the matching item; the Spinner, Edit and ComboBox accessors cast m_item back by that
 * kind. UpdateItem copies value, limits, choices, colour and read-only state into the row.
 * OnItemChanged writes the user's text back, clips to a limit when the library reports the value
 * out of range and turns other library failures into warnings.
 */
#include "propmodel/CPropDataProp.h"

#include "propmodel/CPropTreeNode.h"
#include "propmodel/EditorRule.h"
#include "propmodel/PropModelColors.h"

#include "devaccess/EnumPropertyF.h"
#include "devaccess/EnumPropertyI.h"
#include "devaccess/EnumPropertyI64.h"
#include "devaccess/TolvexRevavazException.h"
#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeItemComboBox.h"
#include "optiontree/COptionTreeItemEdit.h"
#include "optiontree/COptionTreeItemSpinner.h"
#include "prompt/PromptService.h"

#include <cfloat>
#include <climits>
#include <memory>

using namespace Tolvex::revavaz;

namespace {

// Takes each entry's key text in the dictionary's iteration order; the mapped values are not used.
template <typename Dictionary> QStringList TextsOf(const Dictionary& dictionary) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(dictionary.size()));
    for (const auto& entry : dictionary) {
        texts.append(QString::fromStdString(entry.first));
    }
    return texts;
}

void Warn(PromptService& prompts, const QString& text) {
    prompts.ShowMessage(text, PromptIcon::Warning, PromptButtons::Ok);
}

// Shared text for a failed write, naming the library's message and error code.
QString CantSetValueText(const TolvexRevavazException& error) {
    return QStringLiteral("Can't set value( Error: %1/%2 )!")
        .arg(QString::fromStdString(error.what()), QString::fromStdString(error.errorCodeName()));
}

} // namespace

// A negative index stands for the whole property and reads element 0: index -1 gives
// m_elementIndex 0 and m_isElement false, index 2 gives 2 and true.
CPropDataProp::CPropDataProp(zkHandle handle, int index)
    : CPropData(handle), m_property(handle), m_elementIndex(index < 0 ? 0 : index),
      m_isElement(index >= 0) {
}

CPropDataProp::~CPropDataProp() {
    // Clears the row's data reference so that FromItem does not yield this deleted object.
    Detach(m_item);
}

COptionTreeItemSpinner* CPropDataProp::Spinner() const {
    // The kind recorded in CreateItem tells which type m_item was made as; any other kind gives
    // null.
    return GetItemKind() == ItemKind::Spinner ? static_cast<COptionTreeItemSpinner*>(m_item)
                                              : nullptr;
}

COptionTreeItemEdit* CPropDataProp::Edit() const {
    return GetItemKind() == ItemKind::Edit ? static_cast<COptionTreeItemEdit*>(m_item) : nullptr;
}

COptionTreeItemComboBox* CPropDataProp::ComboBox() const {
    return GetItemKind() == ItemKind::ComboBox ? static_cast<COptionTreeItemComboBox*>(m_item)
                                               : nullptr;
}

void CPropDataProp::CreateItem(CPropTreeNode& node, COptionTreeItem* parent) {
    if (m_item != nullptr) {
        return;
    }
    // Everything the row needs from the library is read before the row is inserted: a failing
    // read then leaves no half-made row behind that carries no data object.
    const EditorTraits traits = ReadEditorTraits(m_property);
    // Every kind but Spinner and ComboBox, Static included, gets an edit row below.
    SetItemKind(ChooseEditor(traits));
    COptionTree& tree = node.Tree();
    switch (GetItemKind()) {
    case ItemKind::Spinner:
        m_item = MakeSpinner(tree, parent);
        break;
    case ItemKind::ComboBox:
        // Combo and edit rows start read-only when the property is not writable; a spinner gets no
        // such setting here.
        m_item = MakeComboBox(tree, parent, !traits.writable);
        break;
    default:
        m_item = MakeEdit(tree, parent, !traits.writable);
        break;
    }
    if (m_item != nullptr) {
        AttachTo(*m_item);
    }
}

COptionTreeItem* CPropDataProp::MakeSpinner(COptionTree& tree, COptionTreeItem* parent) {
    const SpinnerLimits limits = ReadSpinnerLimits();
    // Integer spinners show no decimals; other types use the library's display format.
    const QString format = m_property.type() == ZK_CT_PROP_INT
                               ? QStringLiteral("%.0f")
                               : QString::fromStdString(m_property.displayFormat());
    auto* spinner = InsertItem<COptionTreeItemSpinner>(tree, parent, [&](auto& item) {
        return item.Create(PGS_USEREDIT, 0.0, limits.minimum, limits.maximum);
    });
    if (spinner != nullptr) {
        // Create takes no step, so range and step are set again afterwards.
        spinner->SetRange(limits.minimum, limits.maximum, limits.step);
        spinner->SetFormat(format);
    }
    return spinner;
}

CPropDataProp::SpinnerLimits CPropDataProp::ReadSpinnerLimits() const {
    SpinnerLimits limits;
    if (m_property.type() == ZK_CT_PROP_INT) {
        // Integers without a limit span the whole 32-bit range.
        const EnumPropertyI<int> property(Handle());
        limits.minimum = property.isConstDefined(ZK_VAL_MIN) ? property.read(ZK_VAL_MIN) : INT_MIN;
        limits.maximum = property.isConstDefined(ZK_VAL_MAX) ? property.read(ZK_VAL_MAX) : INT_MAX;
        limits.step = property.isConstDefined(ZK_VAL_STEP) ? property.read(ZK_VAL_STEP) : 1;
    } else {
        // Without a minimum a floating-point spinner starts at the smallest positive normal
        // number, not at the most negative one.
        const EnumPropertyF<double> property(Handle());
        limits.minimum = property.isConstDefined(ZK_VAL_MIN) ? property.read(ZK_VAL_MIN) : DBL_MIN;
        limits.maximum = property.isConstDefined(ZK_VAL_MAX) ? property.read(ZK_VAL_MAX) : DBL_MAX;
        limits.step = property.isConstDefined(ZK_VAL_STEP) ? property.read(ZK_VAL_STEP) : 1;
    }
    return limits;
}

COptionTreeItem* CPropDataProp::MakeEdit(COptionTree& tree, COptionTreeItem* parent,
                                         bool readOnly) {
    auto* edit =
        InsertItem<COptionTreeItemEdit>(tree, parent, [](auto& item) { return item.Create(0); });
    if (edit != nullptr) {
        edit->SetReadOnly(readOnly);
    }
    return edit;
}

COptionTreeItem* CPropDataProp::MakeComboBox(COptionTree& tree, COptionTreeItem* parent,
                                             bool readOnly) {
    // The choices are read before the row is inserted, like the traits in CreateItem, so a failing
    // read leaves no row behind.
    const QStringList texts = DictionaryTexts();
    auto* combo =
        InsertItem<COptionTreeItemComboBox>(tree, parent, [](auto& item) { return item.Create(); });
    if (combo != nullptr) {
        combo->SetReadOnly(readOnly);
        combo->addItems(texts);
        // The first choice is selected, or none for an empty dictionary, until UpdateItem selects
        // the property's value.
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
    return combo;
}

QStringList CPropDataProp::DictionaryTexts() const {
    switch (m_property.type()) {
    case ZK_CT_PROP_INT:
        return TextsOf(EnumPropertyI<int>(Handle()).getTranslationDict());
    case ZK_CT_PROP_INT64:
        return TextsOf(EnumPropertyI64<__int64>(Handle()).getTranslationDict());
    case ZK_CT_PROP_FLOAT:
        return TextsOf(EnumPropertyF<double>(Handle()).getTranslationDict());
    // Other property types give an empty list, so their combo box has no choices.
    default:
        return {};
    }
}

QString CPropDataProp::LabelText(bool debugInfo) const {
    std::string text = m_property.name();
    // An element row shows its index, "Gain[2]"; a whole property with several values shows their
    // count, "Gain[4]"; a single value gets no suffix.
    if (m_isElement) {
        text += '[' + std::to_string(m_elementIndex) + ']';
    } else if (const int count = m_property.valCount(); count > 1) {
        text += '[' + std::to_string(count) + ']';
    }
    if (debugInfo) {
        AppendDetails(text);
    }
    return QString::fromStdString(text);
}

QString CPropDataProp::ValueText() const {
    // An element, or a property with fewer than two values, shows just the value at
    // m_elementIndex, which is 0 for a whole property.
    if (m_isElement || m_property.valCount() < 2) {
        return QString::fromStdString(m_property.readS(m_elementIndex));
    }
    // Every value followed by one blank, so that the text can be written back as it stands.
    std::string text;
    // Values 1, 2 and 3 give "1 2 3 " with a trailing blank.
    for (int i = 0; i < m_property.valCount(); ++i) {
        text += m_property.readS(i);
        text += ' ';
    }
    return QString::fromStdString(text);
}

void CPropDataProp::UpdateItem(bool debugInfo, bool attributesChanged) {
    if (m_item == nullptr) {
        return;
    }
    m_item->SetLabel(LabelText(debugInfo));
    const QColor color = ValueColor(m_property.isDefault());
    if (COptionTreeItemSpinner* spinner = Spinner()) {
        // Range and text are set anew on every update, so changed limits reach the spinner.
        const SpinnerLimits limits = ReadSpinnerLimits();
        spinner->SetRange(limits.minimum, limits.maximum, limits.step);
        spinner->GetEdit().setText(QString::fromStdString(m_property.readS(m_elementIndex)));
    } else if (COptionTreeItemEdit* edit = Edit()) {
        edit->setText(ValueText());
    } else if (COptionTreeItemComboBox* combo = ComboBox()) {
        // Choices are rebuilt only when the attributes moved. The exact, case-sensitive match
        // selects the current value; a value not in the list gives index -1, which leaves nothing
        // selected.
        if (attributesChanged) {
            combo->clear();
            combo->addItems(DictionaryTexts());
        }
        const QString value = QString::fromStdString(m_property.readS(m_elementIndex));
        combo->setCurrentIndex(combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    m_item->SetValueTextColor(color);
    // Read-only follows the write flag, but is reapplied only when the attributes moved.
    if (attributesChanged) {
        m_item->SetReadOnly((m_property.flags() & ZK_CF_WRITE) == 0);
    }
}

std::string CPropDataProp::EditedText() const {
    // For a kind matching none of the three editors the text stays empty.
    QString text;
    if (const COptionTreeItemSpinner* spinner = Spinner()) {
        text = spinner->GetEditText();
    } else if (const COptionTreeItemEdit* edit = Edit()) {
        text = edit->text();
    } else if (const COptionTreeItemComboBox* combo = ComboBox()) {
        text = combo->currentText();
    }
    return text.toStdString();
}

void CPropDataProp::WriteValue(const std::string& text) {
    if (m_isElement) {
        // An element takes only the first blank-separated word, so "5 6" writes "5" to it; a whole
        // property gets the full text at index 0.
        m_property.writeS(text.substr(0, text.find(' ')), m_elementIndex);
    } else {
        m_property.writeS(text, 0);
    }
    if (m_item != nullptr) {
        // After a write the value shows in the plain window text colour until the next update
        // recolours it by its default state.
        m_item->SetValueTextColor(WindowTextColor());
    }
}

void CPropDataProp::OnItemChanged(PromptService& prompts) {
    if (m_item == nullptr) {
        return;
    }
    // Writes the limit the value crossed. Should even that fail, the user is told instead of
    // the failure leaving the program.
    const auto clipTo = [&](int limit) {
        try {
            // readS of a limit index gives the limit as text, which is then written like typed
            // text.
            WriteValue(m_property.readS(limit));
        } catch (const TolvexRevavazException& error) {
            Warn(prompts, CantSetValueText(error));
        }
    };
    // Handlers are tried in order, so the specific library errors stay ahead of
    // TolvexRevavazException: a handler for a base class placed earlier would take every exception
    // derived from it. Exceptions of other types leave the method.
    try {
        WriteValue(EditedText());
    } catch (const EValTooSmall&) {
        // Warns first, then writes the minimum.
        Warn(prompts, QStringLiteral("Value too small! Clipping to minimum!"));
        clipTo(ZK_VAL_MIN);
    } catch (const EValTooLarge&) {
        Warn(prompts, QStringLiteral("Value too large! Clipping to maximum!"));
        clipTo(ZK_VAL_MAX);
    } catch (const ENoModifySizeRights&) {
        // The message gives the property's present value count, e.g. "This property can store 3
        // value(s) only!" for three values.
        Warn(
            prompts,
            QStringLiteral("This property can store %1 value(s) only!").arg(m_property.valCount()));
    } catch (const TolvexRevavazException& error) {
        Warn(prompts, CantSetValueText(error));
    }
}
