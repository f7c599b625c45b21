// {% load lib1 lib2 ... %}: loads further tag libraries into the parser.
function LoadNode() {
    this.render = function () { return undefined; };
}

function loadFactory(content, parser) {
    var names = AbstractNodeFactory.smartSplit(content);
    for (var i = 1; i < names.length; ++i)
        parser.loadLib(names[i]);
    return Node("LoadNode");
}
Library.addFactory("loadFactory", "load");
