#pragma once

#include "EntryForm.h"

// The university science-park return with its incubated enterprises and its national-level
// projects (report kind 8).
class TF_dxkjy : public EntryForm
{
    Q_OBJECT

public:
    explicit TF_dxkjy(QWidget* parent = nullptr);

    store::Table& Table2; // enterprises
    store::Table& Table3; // projects
};

extern TF_dxkjy* F_dxkjy;
