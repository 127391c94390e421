#pragma once
// A widget that shows the state of a logic object. The logic changes its state inside its
// handlers and, during a long wait, asks the user interaction to repaint without saying which
// window changed; every open view then copies the state it shows again.

namespace tt {

class LogicView {
public:
    virtual ~LogicView() = default;
    virtual void refreshFromLogic() = 0;
};

}  // namespace tt
