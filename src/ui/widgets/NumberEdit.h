#pragma once
// The money and rate fields of the editing dialogs. The value is a whole number of hundredths
// (of a currency unit, or of a percent for the rates). While the field is not being edited it
// shows the value in its display form (",0.00у.е." for money, ",0.00" for rates: digit
// groups, two decimals, the locale's separators) and nothing at all when the value is 0.
// Typing accepts digits, one decimal separator (the locale's, or a point) and a leading minus
// sign, with at most two decimals.

#include <QLineEdit>

#include <cstdint>

namespace zalogar::ui {

class TNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum class TKind { Money, Rate };

    // The largest magnitude the INTEGER columns of the database hold.
    static constexpr std::int64_t kColumnMax = 2147483647;

    explicit TNumberEdit(TKind kind, QWidget* parent = nullptr);

    // Hundredths.
    std::int64_t Value() const { return value_; }
    void SetValue(std::int64_t hundredths);
    // True when the value fits an INTEGER column.
    bool FitsColumn() const { return value_ <= kColumnMax && value_ >= -kColumnMax; }
    // The display form of a value of this field.
    QString Display(std::int64_t hundredths) const;
    // The form shown while editing: the shortest decimal ("1250,5").
    static QString Plain(std::int64_t hundredths);
    // Hundredths of a typed text; false when it is no number of the accepted form.
    static bool Parse(const QString& text, std::int64_t& hundredths);

signals:
    // The value changed, typed or set.
    void Changed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowPlain();
    void ShowDisplay();
    void TextChanged(const QString& text);
    void Store(std::int64_t hundredths);

    TKind kind_;
    std::int64_t value_ = 0;
    bool showingDisplay_ = true;
    bool settingText_ = false;
};

} // namespace zalogar::ui
