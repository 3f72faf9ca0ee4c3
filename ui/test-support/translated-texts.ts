// Every text the interface passes to its translate call `t`, found by reading the sources with the TypeScript
// checker. A literal argument counts, and so does each literal that can reach the argument: both branches of a
// condition, the values a table gives to the property read (`t(trait.name)`), a component prop
// (`text="Loading…"`), a function parameter (`failureNotice('Could not save notes. ', …)`), what a function
// returns (`t(statusLabel(status))`), the entries of an object read by key, and string-literal types. Values
// that only exist at run time (engine answers, state) are out of its reach.
import path from 'node:path';
import ts from 'typescript';

export interface TranslatedText {
  text: string;
  /** Where the translate call is, as "file:line". */
  at: string;
}

type Origin = ts.Node;

function sourceFilesUnder(root: string): string[] {
  const config = ts.readConfigFile(path.join(root, 'tsconfig.json'), ts.sys.readFile);
  const parsed = ts.parseJsonConfigFileContent(config.config, ts.sys, root);
  return parsed.fileNames.filter(
    (file) =>
      file.includes(`${path.sep}ui${path.sep}`) &&
      !/\.test\.tsx?$/.test(file) &&
      !file.includes(`${path.sep}test-support${path.sep}`) &&
      !file.endsWith('.d.ts'),
  );
}

export function translatedTexts(root: string): TranslatedText[] {
  const config = ts.readConfigFile(path.join(root, 'tsconfig.json'), ts.sys.readFile);
  const { options } = ts.parseJsonConfigFileContent(config.config, ts.sys, root);
  const program = ts.createProgram(sourceFilesUnder(root), { ...options, noEmit: true });
  const checker = program.getTypeChecker();
  const files = program
    .getSourceFiles()
    .filter((file) => !file.isDeclarationFile && !file.fileName.includes('node_modules'));

  // Every value the program gives to a property, by the property's declaration: object literal members and JSX
  // attributes, matched through their contextual type.
  const propertyValues = new Map<ts.Node, ts.Expression[]>();
  // Every call, by the declaration of the function it calls.
  const callsOf = new Map<ts.Node, ts.CallExpression[]>();
  const remember = <K, V>(map: Map<K, V[]>, key: K, value: V) => {
    const list = map.get(key);
    if (list) list.push(value);
    else map.set(key, [value]);
  };
  const declarationsOf = (symbol: ts.Symbol | undefined): readonly ts.Node[] => {
    const resolved =
      symbol && symbol.flags & ts.SymbolFlags.Alias ? checker.getAliasedSymbol(symbol) : symbol;
    return resolved?.declarations ?? [];
  };
  const declarationOf = (symbol: ts.Symbol | undefined): ts.Node | undefined => declarationsOf(symbol)[0];
  const valuesOfSymbol = (symbol: ts.Symbol | undefined) =>
    declarationsOf(symbol).flatMap(valuesOfDeclaration);
  const index = (node: ts.Node) => {
    if (ts.isObjectLiteralExpression(node)) {
      const type = checker.getContextualType(node);
      for (const member of node.properties) {
        if (!ts.isPropertyAssignment(member) && !ts.isShorthandPropertyAssignment(member)) continue;
        const target = type?.getProperty(member.name.getText());
        const value = ts.isPropertyAssignment(member) ? member.initializer : member.name;
        const declaration = declarationOf(target);
        if (declaration) remember(propertyValues, declaration, value);
      }
    } else if (ts.isJsxAttributes(node)) {
      const type = checker.getContextualType(node);
      for (const attribute of node.properties) {
        if (!ts.isJsxAttribute(attribute) || !attribute.initializer) continue;
        const declaration = declarationOf(type?.getProperty(attribute.name.getText()));
        const { initializer } = attribute;
        const value = ts.isJsxExpression(initializer) ? initializer.expression : initializer;
        if (declaration && value) remember(propertyValues, declaration, value);
      }
    } else if (ts.isCallExpression(node)) {
      const declaration = declarationOf(checker.getSymbolAtLocation(node.expression));
      if (declaration) remember(callsOf, declaration, node);
    }
    ts.forEachChild(node, index);
  };
  files.forEach(index);

  const seen = new Set<ts.Node>();
  function literals(node: ts.Node | undefined): string[] {
    if (!node || seen.has(node)) return [];
    seen.add(node);
    try {
      return literalsOf(node);
    } finally {
      seen.delete(node);
    }
  }

  function literalsOfType(node: ts.Node): string[] | undefined {
    const type = checker.getTypeAtLocation(node);
    const members = type.isUnion() ? type.types : [type];
    if (!members.every((member) => member.isStringLiteral())) return undefined;
    return members.map((member) => (member as ts.StringLiteralType).value);
  }

  /** What a variable, a parameter or a destructured prop can hold. */
  function valuesOfDeclaration(declaration: ts.Node): string[] {
    if (ts.isVariableDeclaration(declaration) || ts.isPropertyAssignment(declaration)) {
      return literals(declaration.initializer);
    }
    if (ts.isBindingElement(declaration) && ts.isArrayBindingPattern(declaration.parent)) {
      const holder = declaration.parent.parent;
      if (!ts.isParameter(holder)) return stateValues(declaration);
      const position = declaration.parent.elements.indexOf(declaration);
      return (arrayElementsFor(holder) ?? []).flatMap((tuple) => literals(elementsOf(tuple)[position]));
    }
    if (ts.isBindingElement(declaration)) {
      const fromDefault = literals(declaration.initializer);
      const pattern = declaration.parent;
      const name = (declaration.propertyName ?? declaration.name).getText();
      const property = checker.getTypeAtLocation(pattern).getProperty(name);
      const target = declarationOf(property);
      return [...fromDefault, ...(target ? (propertyValues.get(target) ?? []).flatMap(literals) : [])];
    }
    if (ts.isParameter(declaration)) {
      const fn = declaration.parent;
      const elements = arrayElementsFor(declaration);
      if (elements) return elements.flatMap(literals);
      const position = fn.parameters.indexOf(declaration);
      const calls = callsOf.get(fn) ?? callsOf.get(fn.parent) ?? [];
      return [
        ...literals(declaration.initializer),
        ...calls.flatMap((call) => literals(call.arguments[position])),
      ];
    }
    if (ts.isPropertySignature(declaration) || ts.isPropertyDeclaration(declaration)) {
      return (propertyValues.get(declaration) ?? []).flatMap(literals);
    }
    return [];
  }

  /**
   * The elements a parameter stands for when it is the item parameter of a callback handed to an array
   * method (`LIMITS.map((bullet) => t(bullet))`), or of such a callback's tuple (`([value, label]) => …`).
   */
  function arrayElementsFor(parameter: ts.ParameterDeclaration): ts.Expression[] | undefined {
    const fn = parameter.parent;
    const call = fn.parent;
    if (fn.parameters[0] !== parameter || !ts.isCallExpression(call) || call.arguments[0] !== fn)
      return undefined;
    if (!ts.isPropertyAccessExpression(call.expression)) return undefined;
    return elementsOf(call.expression.expression);
  }

  function elementsOf(node: ts.Expression): ts.Expression[] {
    let expression: ts.Expression = node;
    while (ts.isAsExpression(expression) || ts.isParenthesizedExpression(expression)) {
      expression = expression.expression;
    }
    if (ts.isIdentifier(expression)) {
      return declarationsOf(checker.getSymbolAtLocation(expression)).flatMap((declaration) =>
        ts.isVariableDeclaration(declaration) && declaration.initializer
          ? elementsOf(declaration.initializer)
          : [],
      );
    }
    if (!ts.isArrayLiteralExpression(expression)) return [];
    return expression.elements.flatMap((element) =>
      ts.isSpreadElement(element) ? elementsOf(element.expression) : [element],
    );
  }

  /** A React state value: its initial value and everything its setter is given (or an updater returns). */
  function stateValues(element: ts.BindingElement): string[] {
    const pattern = element.parent as ts.ArrayBindingPattern;
    const declaration = pattern.parent;
    if (!ts.isVariableDeclaration(declaration) || pattern.elements.indexOf(element) !== 0) return [];
    const call = declaration.initializer;
    if (!call || !ts.isCallExpression(call) || !/\buseState$/.test(call.expression.getText())) return [];
    const setter = pattern.elements[1];
    const updates = setter && ts.isBindingElement(setter) ? (callsOf.get(setter) ?? []) : [];
    return [
      ...literals(call.arguments[0]),
      ...updates.flatMap((update) => argumentValues(update.arguments[0])),
    ];
  }

  /** A value handed over, or what a function handed over in its place returns. */
  function argumentValues(argument: ts.Expression | undefined): string[] {
    if (argument && (ts.isArrowFunction(argument) || ts.isFunctionExpression(argument)))
      return returnsOf(argument);
    return literals(argument);
  }

  function returnsOf(declaration: ts.Node): string[] {
    const fn =
      ts.isVariableDeclaration(declaration) && declaration.initializer
        ? declaration.initializer
        : declaration;
    if (!ts.isFunctionLike(fn) || !('body' in fn) || !fn.body) return [];
    const body = fn.body as ts.Node;
    if (!ts.isBlock(body)) return literals(body);
    const found: string[] = [];
    const visit = (node: ts.Node) => {
      if (ts.isReturnStatement(node)) found.push(...literals(node.expression));
      else if (!ts.isFunctionLike(node)) ts.forEachChild(node, visit);
    };
    visit(body);
    return found;
  }

  function literalsOf(node: ts.Node): string[] {
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return [node.text];
    if (
      ts.isParenthesizedExpression(node) ||
      ts.isAsExpression(node) ||
      ts.isNonNullExpression(node) ||
      ts.isSatisfiesExpression(node)
    ) {
      return literals(node.expression);
    }
    if (ts.isConditionalExpression(node)) return [...literals(node.whenTrue), ...literals(node.whenFalse)];
    if (ts.isBinaryExpression(node)) {
      const kind = node.operatorToken.kind;
      if (kind === ts.SyntaxKind.QuestionQuestionToken || kind === ts.SyntaxKind.BarBarToken) {
        return [...literals(node.left), ...literals(node.right)];
      }
      return [];
    }
    if (ts.isTemplateExpression(node)) {
      let texts = [node.head.text];
      for (const span of node.templateSpans) {
        const parts = literalsOfType(span.expression) ?? literals(span.expression);
        texts = texts.flatMap((text) => parts.map((part) => text + part + span.literal.text));
      }
      return texts;
    }
    if (ts.isIdentifier(node))
      return literalsOfType(node) ?? valuesOfSymbol(checker.getSymbolAtLocation(node));
    if (ts.isPropertyAccessExpression(node)) {
      return literalsOfType(node) ?? valuesOfSymbol(checker.getSymbolAtLocation(node.name));
    }
    if (ts.isElementAccessExpression(node)) {
      // A table read by a key known only at run time: any of its entries.
      const table = declarationOf(checker.getSymbolAtLocation(node.expression));
      const initializer = table && ts.isVariableDeclaration(table) ? table.initializer : undefined;
      const object = initializer && ts.isAsExpression(initializer) ? initializer.expression : initializer;
      if (!object || !ts.isObjectLiteralExpression(object)) return [];
      return object.properties.flatMap((member) =>
        ts.isPropertyAssignment(member) ? literals(member.initializer) : [],
      );
    }
    if (ts.isCallExpression(node)) {
      const callee = declarationOf(checker.getSymbolAtLocation(node.expression));
      return callee ? returnsOf(callee) : [];
    }
    return [];
  }

  const found: TranslatedText[] = [];
  for (const file of files) {
    const visit = (node: ts.Node) => {
      const callee = ts.isCallExpression(node) ? node.expression : undefined;
      const name = callee && (ts.isPropertyAccessExpression(callee) ? callee.name : callee);
      if (
        ts.isCallExpression(node) &&
        name &&
        ts.isIdentifier(name) &&
        name.text === 't' &&
        node.arguments.length > 0
      ) {
        const { line } = file.getLineAndCharacterOfPosition(node.getStart());
        const at = `${path.relative(root, file.fileName)}:${line + 1}`;
        const origin: Origin = node.arguments[0];
        for (const text of new Set(literals(origin))) found.push({ text, at });
      }
      ts.forEachChild(node, visit);
    };
    visit(file);
  }
  return found;
}
