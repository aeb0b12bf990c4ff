// A small child window that shows one short text on a yellow background and sizes
// itself to that text; the data view uses two of them as the crosshair's read-outs.
#pragma once

#include <QString>
#include <QWidget>

class CTextLabel : public QWidget {
    Q_OBJECT
public:
    explicit CTextLabel(QWidget* parent = nullptr);

    // Shows a new text: the label takes the text's measured size (several lines when
    // it holds line breaks) and keeps its top-left corner; its owner moves it.
    void SetText(const QString& text);
    const QString& Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
