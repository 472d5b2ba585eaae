#pragma once
// Small dialogs that several subsystems share: the pick-one-group box (186), the transfer
// progress window (154) and the one-line text prompt (185).
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

// The text of the list's selected entry; empty when none is selected.
void GetListBoxSelectedText(const QListWidget* list, QString& text);

class CGroupTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGroupTypeDlg(QWidget* parent = nullptr);

    // Filled by the owner before the dialog is shown.
    std::vector<std::string> m_groupNames;
    // The group to preselect on entry; the group chosen on exit.
    std::string m_chosenGroup;

    // The entry to preselect: the first, after entry 0 and wrapping round to it, whose text
    // begins with chosen without regard to case; -1 when none does.
    static int PreselectIndex(const std::vector<std::string>& names, const std::string& chosen);

    void OnInitDialog();
    void accept() override;
    QListWidget* List() const { return m_list; }

private:
    QLabel* m_prompt = nullptr;
    QListWidget* m_list = nullptr;
    bool m_initialised = false;
    void showEvent(QShowEvent* event) override;
};

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent = nullptr);

    // 1 once Cancel (or Escape) was pressed; the dialog stays open until its owner closes it.
    int m_cancelRequested = 0;

    QProgressBar* Progress() const { return m_progress; }
    // A value or label control by its id (1147, 1148, 1068, 1114, 1154, 1112, ...).
    QLabel* Text(int id) const;

    void reject() override;

signals:
    // Cancel (or Escape, or the close box) was pressed.
    void cancelRequested();

private:
    QProgressBar* m_progress = nullptr;
};

class CStringItemDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxValueLength = 80;
    // The owner is not used: the prompt has no owner of its own.
    CStringItemDlg(const QString& caption, const QString& prompt, QWidget* owner = nullptr);

    QString m_prompt;
    QString m_value;
    QString m_caption;

    void accept() override;
    QLineEdit* Edit() const { return m_edit; }

private:
    QLineEdit* m_edit = nullptr;
    void showEvent(QShowEvent* event) override;
};
