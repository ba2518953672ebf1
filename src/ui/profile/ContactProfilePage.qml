import QtQuick
import Vantrelux.Connectors

// "/contactProfile": the contact profile, or the pending-contact profile for an invitation or
// a user who is not a contact.
Loader {
    id: page
    required property ContactProfileConnector connector

    objectName: "contactProfilePage"
    Component.onCompleted: setSource(connector.pending ? "PureContactProfile.qml"
                                                       : "ContactProfile.qml",
                                     { "connector": connector })
}
