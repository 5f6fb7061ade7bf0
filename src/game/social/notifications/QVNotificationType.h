#pragma once

// The kinds of local notification. The number is written into each scheduled
// notification ("type") and is the bit of the kind in the service's enable flags.

#include <cstdint>

enum QVNotificationType : int32_t {
    QVNotificationTypePetCheckin = 0,
    QVNotificationTypeCheckinsFull = 1,
    QVNotificationTypeBuildingAppointment = 2,
    QVNotificationTypeBuildingConstruction = 3,
    QVNotificationTypeEngagement = 4,
    QVNotificationTypePetCourierMission = 5,
    QVNotificationTypePetArrival = 6,
    QVNotificationTypeCount = 7,
};
