#pragma once

#include "store/Table.h"
#include "widgets/DataSource.h"
#include "widgets/DbGrid.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "编号处理": stages a delivery of zone-enterprise tables in tmp, lets the user give
// delivered enterprises new report numbers, and confirms the import only when no delivered
// enterprise clashes with a stored one.
class TF_bhcl : public QDialog
{
    Q_OBJECT
    // Read by the zone-enterprise window, which cannot include this one.
    Q_PROPERTY(bool importConfirmed READ importConfirmed)

public:
    explicit TF_bhcl(QWidget* parent = nullptr);
    ~TF_bhcl() override;

    store::Table Table1; // bhcl.DB
    DataSource DataSource1;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr; // bold italic
    DbGrid* DBGrid1 = nullptr; // only 修改后编号 is typed into
    QPushButton* Button1 = nullptr; // "检查报表编号并执行数据入库"
    QPushButton* Button2 = nullptr; // "返回"
    QProgressBar* ProgressBar1 = nullptr;
    // Every listed enterprise numbered from a typed number, shown before the check.
    QLineEdit* StartEdit = nullptr;
    QPushButton* NumberButton = nullptr; // "自动编号"

    void FormActivate(); // preparing
    void Button1Click();
    void Button2Click();
    void NumberButtonClick();
    // False after a preparation that could not read the delivery: then no import.
    bool isPrepared() const { return m_prepared; }
    // After the window closed: its check found no clash, so the import may go on.
    bool importConfirmed() const { return m_confirmed; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void setInstructions(const QString& first, const QString& second);
    void attachGrid(bool attached);
    void openList();
    void closeList();
    void preparationFailed(const QString& first, const QString& second);

    bool m_prepared = false;
    bool m_confirmed = false;
};

extern TF_bhcl* F_bhcl;
