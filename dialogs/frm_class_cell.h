#pragma once
// The land-class (Frm_LC) and water-class (Frm_WC) cell dialogs: twins that set the class
// of the LOD13 grid node nearest to the double-click, from a list or by number, with the
// class's default texture as a preview.
#include <vector>

#include "core/records.h"
#include "dialogs/cell_dialog.h"

class QComboBox;
class QLineEdit;

namespace vx {

class Picture_Box;

class Frm_Class_Cell : public Cell_Dialog {
  Q_OBJECT
 public:
  QComboBox* Cmbo;
  Picture_Box* Pic;
  QLineEdit* Num;
  QLabel* LNum;
  QLabel* LAutogen = nullptr;  // land classes only
  QLabel* LTexture = nullptr;  // land classes only

  void Form_Load();
  void Form_Unload();
  void Cmbo_Click();
  void Num_GotFocus();
  void Num_KeyDown(int key_code);
  bool Num_Validate();

  void done(int r) override;
  ~Frm_Class_Cell() override { Form_Unload(); }

 protected:
  explicit Frm_Class_Cell(bool water, QWidget* parent);
  void Store() override;
  void Remove() override;

 private:
  // The names of the land-class dialog and their water-class counterparts.
  T_Class_Cell& Edit_Record() const;
  int32_t& Cell_Index() const;
  int16_t& List_Index() const;
  int16_t& Filling() const;
  bool List_Usable() const;
  int Table_Size() const;
  uint8_t Entry_Class(int i) const;
  int First_Entry_Of(int32_t cls) const;
  void Class_Display(bool with_number);
  // The list shows no entry but a note that the record's class is not in it.
  void Unlisted_Show();

  bool water_;
  bool unlisted_ = false;
  bool unloaded_ = false;
};

class Frm_LC : public Frm_Class_Cell {
  Q_OBJECT
 public:
  explicit Frm_LC(QWidget* parent = nullptr) : Frm_Class_Cell(false, parent) {}
};

class Frm_WC : public Frm_Class_Cell {
  Q_OBJECT
 public:
  explicit Frm_WC(QWidget* parent = nullptr) : Frm_Class_Cell(true, parent) {}
};

void Register_Frm_LC();
void Register_Frm_WC();

}  // namespace vx
