// A static text that works as a hyperlink. The target is not kept in the
// label: it is the program's string resource whose number is the label's id
// (its object name), so each program sets its link in its string table.
// A click opens it through uiServices().openLink().
#pragma once

#include <QCursor>
#include <QLabel>

class CLinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CLinkLabel(QWidget* parent = nullptr);
    explicit CLinkLabel(const QString& text, QWidget* parent = nullptr);

    // The setters return the label, so calls chain.
    CLinkLabel& SetTextColor(const QColor& color);
    // Underlines (or not) and keeps every other property of the font.
    CLinkLabel& SetFontUnderline(bool underline);
    // Only a label made a link takes clicks.
    CLinkLabel& SetLink(bool link);
    CLinkLabel& SetLinkCursor(const QCursor& cursor);

    bool IsLink() const { return m_link; }
    // The text of the string resource named by the label's id.
    QString LinkTarget() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ApplyColors();

    QColor m_textColor;
    bool m_link = false;
};
