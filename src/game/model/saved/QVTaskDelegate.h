#pragma once

// The owner of a timed task, told once when the task becomes ready.

class QVTaskModel;

class QVTaskDelegate {
public:
    virtual void taskReadyForCompletion(QVTaskModel& task) = 0;

protected:
    ~QVTaskDelegate() = default;
};
