// The small dialog that asks for the wildcard mask with which the main dialog
// ticks channels.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

class CSelectChannelsDlg : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 132 };
    // The mask holds at most this many characters (the edit takes no more).
    static constexpr int kMaxMaskLength = 4;

    explicit CSelectChannelsDlg(QWidget* parent = nullptr);

    // The caller puts its current mask in before exec() and takes the new one
    // after OK.
    void SetMask(const QString& mask);
    const QString& Mask() const { return m_mask; }

    void accept() override;

private:
    QString m_mask;
    QLineEdit* m_edit;
};
