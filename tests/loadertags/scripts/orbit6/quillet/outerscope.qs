// {% toouter name %}: copies a value from the innermost scope to the one around it, as a careless tag might.
function ToOuterNode(name) {
    this.render = function (c) {
        var value = c.lookup(name);
        c.pop();
        c.insert(name, value);
        c.push();
        return "";
    };
}
function toOuterFactory(content) { return Node("ToOuterNode", AbstractNodeFactory.smartSplit(content)[1]); }
Library.addFactory("toOuterFactory", "toouter");
