#pragma once
// The language manager's dialog (165): the languages offered, the stored one selected; OK asks
// before a new language is stored and the program ends.

#include <QDialog>
#include <functional>

class CLanguageMgr;
class QListWidget;

class CLanguageDlg : public QDialog {
    Q_OBJECT
public:
    // exitProgram: ends the program after a new language was stored.
    CLanguageDlg(const CLanguageMgr& manager, std::function<void()> exitProgram,
                 QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }

public slots:
    void accept() override;

private:
    const CLanguageMgr& m_manager;
    std::function<void()> m_exitProgram;
    QListWidget* m_list;
};
