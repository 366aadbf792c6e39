#pragma once

#include "propmodel/CPropData.h"

class COptionTreeItemEdit;

// A method: an edit row labelled with the method's prototype, in which the user types the
// arguments of a call.
class CPropDataMeth : public CPropData {
public:
    explicit CPropDataMeth(zkHandle handle);
    ~CPropDataMeth() override;

    void OnItemChanged(PromptService& prompts) override;
    void CreateItem(CPropTreeNode& node, COptionTreeItem* parent) override;
    void UpdateItem(bool debugInfo, bool attributesChanged) override;
    COptionTreeItem* GetItem() const override;
    void ForgetItem() override {
        m_item = nullptr;
        ItemForgotten();
    }

    // Calls the method with the text in the row's edit field (committed or not). The result
    // goes into the row's description; a failure is shown in a box.
    void Call(PromptService& prompts);

    // The method name without the part from its first '@' on.
    std::string GetDisplayName() const;
    // "int Name( int, float )"; "int Name( void )" without parameters.
    std::string BuildPrototype() const;
    const std::string& Parameters() const { return m_parameters; }

    // The C type a signature character stands for; empty for an unknown one.
    static const char* GetParamTypeName(char type);

private:
    COptionTreeItemEdit* m_item = nullptr;
    std::string m_parameters;
};
