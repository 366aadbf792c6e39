#pragma once

#include "optiontree/COptionTreeItem.h"

// A row whose value is fixed text; it has no editor.
class COptionTreeItemStatic : public COptionTreeItem {
public:
    COptionTreeItemStatic();

    void SetStaticText(const QString& text);
    const QString& GetStaticText() const { return m_staticText; }
    // Stores the option word; refused (false) while the item is not in a grid.
    bool SetOption(quint32 option);
    quint32 GetOption() const { return m_option; }

    void DrawValue(QPainter& painter, const QRect& valueRect) override;

private:
    QString m_staticText;
    quint32 m_option = 0;
};
