// {% greet %} and {{ value|bracket }}: a script tag and a script filter, for the thread check.
function GreetNode() {
    this.render = function (context) { return "hi"; };
}
function threadscript_greetFactory(tagContent, parser) {
    return Node("GreetNode");
}
Library.addFactory("threadscript_greetFactory", "greet");

function threadscript_bracket(input) {
    return "[" + (input && input.rawString ? input.rawString() : String(input)) + "]";
}
threadscript_bracket.filterName = "bracket";
Library.addFilter("threadscript_bracket");
