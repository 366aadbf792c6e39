/*
 * Shows a one-action context menu for the grid row under the cursor. Method rows get Call, which
 * runs the method. Other rows get Set To Default, which restores the component's default when it
 * is writable, asks first for lists and warns when the row is read only. The result says whether a
 * row was hit, not whether anything changed.
 */
#include "propmodel/CGridRowMenu.h"

#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/CPropDataList.h"
#include "propmodel/CPropDataMeth.h"

#include "devaccess/Component.h"
#include "prompt/PromptService.h"

#include <QMenu>

namespace {

// The bit in the component's flags that marks it writable.
constexpr int kWritable = 0x2;

} // namespace

bool CGridRowMenu::Show(const QPoint& globalPos, QWidget* parent) const {
    QWidget* viewport = m_grid.GetList().viewport();
    // The hit test is given viewport coordinates, so the global point is mapped there first.
    COptionTreeItem* item = m_grid.ItemFromPoint(viewport->mapFromGlobal(globalPos));
    CPropData* data = CPropData::FromItem(item);
    if (item == nullptr || data == nullptr) {
        return false;
    }
    PromptService& prompts = m_grid.GetPrompts();
    auto* method = dynamic_cast<CPropDataMeth*>(data);
    QMenu menu(parent);
    menu.addAction(method ? QStringLiteral("&Call") : QStringLiteral("&Set To Default"));
    // Dismissing the menu still counts as handled, since a row was under the cursor.
    if (menu.exec(globalPos) == nullptr) {
        return true;
    }
    if (method != nullptr) {
        method->Call(prompts);
        return true;
    }
    const Tolvex::revavaz::Component component = data->GetComponent();
    const bool writable = (component.flags() & kWritable) != 0;
    const QString name = QString::fromStdString(component.name());
    if (dynamic_cast<CPropDataList*>(data) != nullptr) {
        if (!writable) {
            // A read-only list gets only a warning, and the button chosen on it is ignored.
            prompts.ShowMessage(QStringLiteral("List '%1' is read only.").arg(name),
                                PromptIcon::Warning, PromptButtons::OkCancel);
            return true;
        }
        const PromptAnswer answer = prompts.ShowMessage(
            QStringLiteral("All properties in the list '%1' will be set to default.")
                .arg(item->GetLabel()),
            PromptIcon::Warning, PromptButtons::OkCancel);
        // The row may have gone while the question was on screen.
        if (answer == PromptAnswer::Ok && data->GetItem() != nullptr) {
            component.restoreDefault();
        }
        return true;
    }
    if (!writable) {
        prompts.ShowMessage(QStringLiteral("Property '%1' is read only.").arg(name),
                            PromptIcon::Warning, PromptButtons::OkCancel);
        return true;
    }
    // A single property is reset without asking, provided its row still has its item.
    if (data->GetItem() != nullptr) {
        component.restoreDefault();
    }
    return true;
}
