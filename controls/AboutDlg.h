// The common About box: the program's icon, its name and version, credit
// lines, a link label with the maker's name that opens the maker's address,
// and OK. The texts, icon, link id and cursor are each program's own.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStringList>

class CLinkLabel;

struct AboutInfo
{
    QString caption;      // "About Pellith"
    QPixmap icon;         // the program's icon
    QString versionLine;  // "Pellith Version 0.3.0"
    QStringList credits;  // further lines under the version
    QString linkText;     // the maker's name shown as the link
    int linkId = 0;       // the link item's id = the string resource of the address
    int linkCursorId = 0; // cursor resource shown over the link
};

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(const AboutInfo& info, QWidget* parent = nullptr);

    CLinkLabel* LinkLabel() const { return m_link; }

private:
    void OnInitDialog(const AboutInfo& info);

    CLinkLabel* m_link;
};

// A program's About box, run modally over parent: the caption, the icon resource
// iconId, the version line, and the link label whose id linkId is also the string
// resource that holds the address it shows and opens, with the cursor resource
// linkCursorId over it.
void RunAboutBox(QWidget* parent, const QString& caption, int iconId, const QString& versionLine, int linkId,
                 int linkCursorId);
