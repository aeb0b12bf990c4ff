// The modal dialog that sets the viewer's time window: a start time typed into a masked
// field in the month-day or the year-day layout (switchable at any time, converting the
// time already typed) and a duration in whole seconds.
#pragma once

#include <QDialog>

class CMSMask;
class QLineEdit;
class QRadioButton;

class CSetTimeDlg : public QDialog
{
    Q_OBJECT
public:
    // start: epoch seconds (-1 when no table is loaded shows empty fields);
    // durationSeconds: the window length offered.
    CSetTimeDlg(double start, int durationSeconds, QWidget* parent = nullptr);

    // Read after the dialog ended with Accepted: the window start (epoch seconds, never
    // negative) and its length in seconds (above 0).
    double Start() const { return m_start; }
    double Duration() const { return m_duration; }

    // 1 (year-day, the default) or 0 (month-day): the layout the dialog opens with.
    void SetLayout(int layout) { m_layout = layout; }
    int Layout() const { return m_layout; }

    void OnMonthDayLayout();
    void OnYearDayLayout();
    void accept() override;  // OK

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void SwitchToMonthDay();
    void SwitchToYearDay();
    void SwitchLayout(int layout);
    CMSMask* ShownField() const;
    CMSMask* FieldOf(int layout) const;
    bool UpdateData(bool save);
    void Refuse(QLineEdit* field, const QString& text);

    int m_layout = 1;
    double m_start;
    double m_duration = 0;
    int m_durationInt;
    bool m_initialised = false;

    CMSMask* m_monthDay;
    CMSMask* m_yearDay;
    QLineEdit* m_durationEdit;
    QRadioButton* m_monthDayRadio;
    QRadioButton* m_yearDayRadio;
};
