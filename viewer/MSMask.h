// The masked field of the set-time dialog, in the terms the dialog was written against:
// a mask where "#" marks a digit position and every other character is a literal, and a
// prompt character that stands in every digit position not yet filled. The keystroke
// rules (overwrite, literals stepped over, nothing but typing changes the text) are the
// shared masked edit's.
#pragma once

#include "controls/MaskEdit.h"

class CMSMask : public CMaskEdit
{
    Q_OBJECT
public:
    explicit CMSMask(QWidget* parent = nullptr);

    // Sets the mask and the prompt character; the field then shows the bare mask
    // (literals, and the prompt in every digit position).
    void SetMask(const QString& mask, QChar prompt = QLatin1Char('_'));

    // The whole displayed text, with the literals and the prompt in unfilled positions.
    QString GetText() const;

    // Shows text in the mask position by position: a digit fills a digit position,
    // anything else there leaves the prompt; literal positions keep their literal.
    void SetText(const QString& text);

private:
    QChar m_prompt = QLatin1Char('_');
};
