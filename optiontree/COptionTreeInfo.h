#pragma once

#include <QWidget>

class COptionTree;

// The description panel under the rows: the focused row's label in bold and its description.
class COptionTreeInfo : public QWidget {
    Q_OBJECT

public:
    explicit COptionTreeInfo(COptionTree& tree);

    // What the panel shows now: the title and the description.
    QString GetTitle() const;
    QString GetDescription() const;
    // Asks for a paint; requests before that paint cost nothing more.
    void Redraw();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COptionTree& m_tree;
    bool m_redrawPending = false;
};
