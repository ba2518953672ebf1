import QtQuick
// Debian's module lacks the type file of its private part, which qmllint asks for.
import Qt5Compat.GraphicalEffects // qmllint disable import

// `target` blurred with a Gaussian of sigma 4 in both directions, edges clamped, drawn in place
// of it (the target itself is hidden while the layer shows). Needs shaders: load it only where
// the scene graph has them.
Item {
    id: layer
    property Item target: null

    ShaderEffectSource {
        id: source
        anchors.fill: parent
        sourceItem: layer.target
        hideSource: layer.visible && layer.target !== null
        visible: false
    }
    GaussianBlur {
        objectName: "gaussianBlur"
        anchors.fill: parent
        source: source
        radius: 12
        samples: 25
        deviation: 4
        transparentBorder: false
    }
}
