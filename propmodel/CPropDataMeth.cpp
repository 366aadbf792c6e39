/*
 * Shows a library method as an edit row labelled with a C-style prototype built from its signature
 * string, one character per type with the return type first. Arguments the user commits are kept
 * in m_parameters and put back on each update. Call runs the method on the field's current text
 * with a blank as delimiter and writes the outcome into the row's description, or shows a warning
 * box.
 */
#include "propmodel/CPropDataMeth.h"

#include "propmodel/CPropTreeNode.h"

#include "devaccess/Method.h"
#include "devaccess/TolvexRevavazException.h"
#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeItemEdit.h"
#include "prompt/PromptService.h"

using namespace Tolvex::revavaz;

namespace {

// Separates arguments for the library and the return type from the name in a prototype.
constexpr const char* kParameterDelimiter = " ";

// The signature to show; an empty one is taken as a method without result or parameters.
std::string SignatureOf(const Component& component) {
    std::string signature = component.compGetStringParam(ZK_SP_METHOD_SIGNATURE);
    return signature.empty() ? std::string("v") : signature;
}

} // namespace

CPropDataMeth::CPropDataMeth(zkHandle handle) : CPropData(handle) {
}

CPropDataMeth::~CPropDataMeth() {
    // Clears the row's data reference so FromItem never yields this deleted object.
    Detach(m_item);
}

COptionTreeItem* CPropDataMeth::GetItem() const {
    return m_item;
}

const char* CPropDataMeth::GetParamTypeName(char type) {
    switch (type) {
    case 'v':
        return "void";
    case 'i':
        return "int";
    case 'f':
        return "float";
    case 's':
        return "char *";
    case 'p':
        return "void *";
    // An unknown character gives an empty name, so signature "x" builds " Name( void )".
    default:
        return "";
    }
}

std::string CPropDataMeth::GetDisplayName() const {
    const std::string name = GetComponent().name();
    // Without '@' find gives npos and the whole name is kept; "Grab@i" gives "Grab".
    return name.substr(0, name.find('@'));
}

std::string CPropDataMeth::BuildPrototype() const {
    const std::string signature = SignatureOf(GetComponent());
    // SignatureOf never returns an empty string, so signature[0] is the return type. "ifs" traces
    // to "int Name( float, char * )": "int", then " float" for i = 1 and ", char *" for i = 2,
    // then " )".
    std::string prototype = GetParamTypeName(signature[0]);
    prototype += kParameterDelimiter;
    prototype += GetDisplayName();
    prototype += '(';
    if (signature.size() == 1) {
        prototype += " void";
    }
    for (std::size_t i = 1; i < signature.size(); ++i) {
        prototype += i == 1 ? " " : ", ";
        prototype += GetParamTypeName(signature[i]);
    }
    prototype += " )";
    return prototype;
}

void CPropDataMeth::CreateItem(CPropTreeNode& node, COptionTreeItem* parent) {
    if (m_item != nullptr) {
        return;
    }
    SetItemKind(ItemKind::Edit);
    m_item = InsertItem<COptionTreeItemEdit>(node.Tree(), parent,
                                             [](auto& item) { return item.Create(0); });
    if (m_item == nullptr) {
        return;
    }
    AttachTo(*m_item);
    // The plain prototype is set at once; UpdateItem adds the details later.
    m_item->SetLabel(QString::fromStdString(BuildPrototype()));
}

void CPropDataMeth::UpdateItem(bool debugInfo, bool) {
    if (m_item == nullptr) {
        return;
    }
    std::string text = BuildPrototype();
    if (debugInfo) {
        AppendDetails(text);
    }
    m_item->SetLabel(QString::fromStdString(text));
    // Puts the last committed arguments back, so a repopulated row shows them again.
    m_item->setText(QString::fromStdString(m_parameters));
}

void CPropDataMeth::OnItemChanged(PromptService&) {
    if (m_item != nullptr) {
        m_parameters = m_item->text().toStdString();
    }
}

void CPropDataMeth::Call(PromptService& prompts) {
    // A row whose component is not a method does nothing.
    if (m_item == nullptr || (GetComponent().type() & ZK_CT_METHOD) == 0) {
        return;
    }
    // The field's own text: arguments typed but not yet confirmed count too.
    const std::string arguments = m_item->text().toStdString();
    int result = 0;
    try {
        result = Method(Handle()).call(arguments, kParameterDelimiter);
    } catch (const TolvexRevavazException& error) {
        const std::string text = "An error occured while executing function '" + GetDisplayName() +
                                 "': " + error.what() + "(" + error.errorCodeName() + ", " +
                                 error.origin() + ")\n";
        prompts.ShowMessage(QString::fromStdString(text), PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    std::string report = "[ Last call info: " + GetDisplayName() + "( " + arguments + " )";
    // The result is shown only for a non-void return type, e.g. "[ Last call info: Grab( 1 2 ) = 0
    // ]".
    if (SignatureOf(GetComponent())[0] != 'v') {
        report += " = " + std::to_string(result);
    }
    report += " ]";
    // The report is appended to the documentation afresh each time, so it replaces the previous
    // one instead of piling up.
    m_item->SetInfoText(QString::fromStdString(GetComponent().documentation() + report));
}
