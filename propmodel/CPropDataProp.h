#pragma once

#include "propmodel/CPropData.h"

#include "devaccess/Property.h"

#include <QStringList>

class COptionTreeItemComboBox;
class COptionTreeItemEdit;
class COptionTreeItemSpinner;

// A property shown in one row (one or several values), or one element of a vector. Its
// editor is a spinner, an edit field or a drop-down list, chosen when the row is made.
class CPropDataProp : public CPropData {
public:
    // index -1: the property as a whole; 0 and above: element index of a vector.
    CPropDataProp(zkHandle handle, int index);
    ~CPropDataProp() override;

    void OnItemChanged(PromptService& prompts) override;
    void CreateItem(CPropTreeNode& node, COptionTreeItem* parent) override;
    void UpdateItem(bool debugInfo, bool attributesChanged) override;
    COptionTreeItem* GetItem() const override { return m_item; }
    void ForgetItem() override {
        m_item = nullptr;
        ItemForgotten();
    }

    // Writes text: an element takes the text up to its first blank, a property as a whole
    // takes all of it (several values separated by blanks).
    void WriteValue(const std::string& text);

    int ElementIndex() const { return m_elementIndex; }
    bool IsElement() const { return m_isElement; }

private:
    COptionTreeItem* MakeSpinner(COptionTree& tree, COptionTreeItem* parent);
    COptionTreeItem* MakeEdit(COptionTree& tree, COptionTreeItem* parent, bool readOnly);
    COptionTreeItem* MakeComboBox(COptionTree& tree, COptionTreeItem* parent, bool readOnly);
    struct SpinnerLimits {
        double minimum = 0;
        double maximum = 0;
        double step = 1;
    };
    SpinnerLimits ReadSpinnerLimits() const;
    QStringList DictionaryTexts() const;
    QString ValueText() const;
    QString LabelText(bool debugInfo) const;
    // The text the user committed in the item's editor.
    std::string EditedText() const;

    COptionTreeItemSpinner* Spinner() const;
    COptionTreeItemEdit* Edit() const;
    COptionTreeItemComboBox* ComboBox() const;

    Tolvex::revavaz::Property m_property;
    COptionTreeItem* m_item = nullptr;
    int m_elementIndex = 0;
    bool m_isElement = false;
};
