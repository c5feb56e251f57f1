// The compile gate: every produced Java file compiles with javac (--release
// 17, -proc:none) against the stub of the runtime library that javastub
// writes from the list of runtime names the conversion rules use.
//
// Run by scripts/compile-gate.sh (java's source-file mode, no build step):
//   java CompileGate.java --stub DIR --sources DIR [--known FILE]
//                         [--require KINDS] --work DIR
// --stub is the generated stub's source folder, --sources the folder of the
// produced Java (its package folders below it), --known a list of produced
// files (paths relative to --sources, one a line, '#' starts a comment)
// that are still known not to compile, --require the kinds of produced
// class of which at least one file must compile (separated by commas), --work
// a scratch folder for the class files.
//
// The kinds of a produced file, by what it declares: programs (a class that
// extends Procedure, Module or Cobol400Procedure), copybooks (a class of an
// "includes" package), interfaces (a top-level interface), entities (a class
// that extends Entity), jobs (a class that imports the JCL runtime and is no
// procedure), procedures (a class that implements ProcedureDefinitionFactory)
// and maps (a class annotated DisplayFileDefinition). The gate prints how
// many files of each kind compile.
//
// Before compiling, a guard checks that the stub can hide no fault of the
// produced code: the stub declares no type, field or method that a produced
// file declares (a method the produced code overrides, marked @Override, is
// the runtime's own), no stub package is a produced package or lies above
// one, and no stub class has an instance field. The stub must compile on
// its own.
//
// The gate passes when the guard holds, the stub compiles and the files that
// fail are exactly the known ones: a failing file outside the list fails the
// gate, and so does a listed file that compiles (or no longer exists), so
// the list only ever shrinks. Each failing file's errors are printed with
// its path, line and javac's message.
import com.sun.source.tree.AnnotationTree;
import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.ImportTree;
import com.sun.source.tree.MethodTree;
import com.sun.source.tree.ModifiersTree;
import com.sun.source.tree.Tree;
import com.sun.source.tree.VariableTree;
import com.sun.source.util.JavacTask;
import com.sun.source.util.TreeScanner;

import java.io.IOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.stream.Collectors;
import java.util.stream.Stream;

import javax.lang.model.element.Modifier;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

public class CompileGate {
    // The options of every compilation: the release the produced code is
    // written for, and no annotation processing (the stub has no processors).
    static final List<String> OPTIONS = List.of("--release", "17", "-proc:none", "-nowarn", "-encoding", "UTF-8");
    // Errors printed per failing file; the rest are counted.
    static final int ERRORS_SHOWN_PER_FILE = 20;

    // The names a set of files declares, by kind, with the types each class
    // extends or implements and the types it imports statically.
    static final class Declared {
        final Set<String> packages = new TreeSet<>();
        final Map<String, String> types = new TreeMap<>();
        final Map<String, String> fields = new TreeMap<>();
        final Map<String, String> methods = new TreeMap<>();
        final Set<String> overrides = new TreeSet<>();
        final List<String> instanceFields = new ArrayList<>();
        // Per type (by simple name): the simple names of its supertypes,
        // and its member names by "field " / "method " and the name.
        final Map<String, Set<String>> supertypes = new TreeMap<>();
        final Map<String, Set<String>> members = new TreeMap<>();
        final Set<String> staticImports = new TreeSet<>();
        // Per file (its absolute path): the kinds of class it declares.
        final Map<Path, Set<String>> kinds = new TreeMap<>();
    }

    // The kinds of produced class, in the order the gate reports them.
    static final List<String> KINDS =
        List.of("programs", "copybooks", "interfaces", "entities", "jobs", "procedures", "maps");

    public static void main(String[] args) throws IOException {
        Map<String, String> options = new TreeMap<>();
        for (int i = 0; i + 1 < args.length; i += 2)
            options.put(args[i], args[i + 1]);
        if (!options.containsKey("--stub") || !options.containsKey("--sources") || !options.containsKey("--work")) {
            System.err.println("usage: java CompileGate.java --stub DIR --sources DIR [--known FILE] [--require KINDS]"
                               + " --work DIR");
            System.exit(2);
        }
        Set<String> required = new TreeSet<>();
        for (String kind : options.getOrDefault("--require", "").split(",")) {
            if (kind.isBlank())
                continue;
            if (!KINDS.contains(kind.trim())) {
                System.err.println("compile gate: --require: unknown kind '" + kind.trim() + "' (kinds: "
                                   + String.join(", ", KINDS) + ")");
                System.exit(2);
            }
            required.add(kind.trim());
        }
        Path stub = Paths.get(options.get("--stub"));
        Path sources = Paths.get(options.get("--sources"));
        Path work = Paths.get(options.get("--work"));
        Set<String> known = options.containsKey("--known") ? readKnown(Paths.get(options.get("--known")))
                                                           : new TreeSet<>();
        System.exit(run(stub, sources, work, known, required) ? 0 : 1);
    }

    static boolean run(Path stub, Path sources, Path work, Set<String> known, Set<String> required)
        throws IOException {
        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        if (compiler == null) {
            System.out.println("compile gate: no Java compiler in this runtime (a JDK is needed)");
            return false;
        }
        List<Path> stubFiles = javaFiles(stub);
        List<Path> producedFiles = javaFiles(sources);
        System.out.printf("compile gate: %d produced files below %s, stub of %d files%n", producedFiles.size(),
                          sources, stubFiles.size());
        if (producedFiles.isEmpty()) {
            System.out.println("compile gate: the run produced no Java file (see its log)");
            return false;
        }
        Declared produced = declared(compiler, producedFiles);
        boolean ok = guard(compiler, declared(compiler, stubFiles), produced);
        Path stubClasses = work.resolve("stub-classes");
        Files.createDirectories(stubClasses);
        Map<Path, List<String>> stubErrors = compile(compiler, stubFiles, stubClasses, null);
        if (!stubErrors.isEmpty()) {
            System.out.println("compile gate: the stub does not compile:");
            printErrors(stubErrors, stub);
            return false;
        }
        Path classes = work.resolve("classes");
        Files.createDirectories(classes);
        Map<Path, List<String>> errors = compile(compiler, producedFiles, classes, stubClasses);
        ok = compare(errors, producedFiles, sources, known) && ok;
        return reportKinds(produced, errors, required) && ok;
    }

    // How many files of each kind compile; false when a required kind has
    // none.
    static boolean reportKinds(Declared produced, Map<Path, List<String>> errors, Set<String> required) {
        Map<String, Integer> compiled = new TreeMap<>();
        for (Map.Entry<Path, Set<String>> entry : produced.kinds.entrySet()) {
            if (errors.containsKey(entry.getKey()))
                continue;
            for (String kind : entry.getValue())
                compiled.merge(kind, 1, Integer::sum);
        }
        List<String> counts = new ArrayList<>();
        for (String kind : KINDS)
            counts.add(compiled.getOrDefault(kind, 0) + " " + kind);
        System.out.println("compile gate: compiled by kind: " + String.join(", ", counts));
        boolean ok = true;
        for (String kind : required) {
            if (compiled.getOrDefault(kind, 0) == 0) {
                System.out.println("compile gate: no file of the required kind " + kind + " compiles");
                ok = false;
            }
        }
        return ok;
    }

    static Set<String> readKnown(Path file) throws IOException {
        Set<String> known = new TreeSet<>();
        for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
            int hash = line.indexOf('#');
            String entry = (hash >= 0 ? line.substring(0, hash) : line).trim();
            if (!entry.isEmpty())
                known.add(entry);
        }
        return known;
    }

    static List<Path> javaFiles(Path root) throws IOException {
        if (!Files.isDirectory(root))
            return new ArrayList<>();
        try (Stream<Path> walk = Files.walk(root)) {
            return walk.filter(p -> p.toString().endsWith(".java")).sorted().collect(Collectors.toList());
        }
    }

    static String relative(Path root, Path file) {
        return root.relativize(file).toString().replace('\\', '/');
    }

    // ---- the guard ------------------------------------------------------------------------

    static Declared declared(JavaCompiler compiler, List<Path> files) throws IOException {
        Declared names = new Declared();
        if (files.isEmpty())
            return names;
        try (StandardJavaFileManager manager = compiler.getStandardFileManager(null, Locale.ROOT,
                                                                               StandardCharsets.UTF_8)) {
            JavacTask task = (JavacTask) compiler.getTask(Writer.nullWriter(), manager, d -> {}, OPTIONS, null,
                                                          manager.getJavaFileObjectsFromPaths(files));
            for (CompilationUnitTree unit : task.parse())
                collect(unit, names);
        }
        return names;
    }

    static void collect(CompilationUnitTree unit, Declared names) {
        String file = unit.getSourceFile().getName();
        if (unit.getPackageName() != null)
            names.packages.add(unit.getPackageName().toString());
        boolean jclRuntime = false;
        for (ImportTree imported : unit.getImports()) {
            if (imported.isStatic())
                names.staticImports.add(lastName(imported.getQualifiedIdentifier().toString().replaceAll("\\.\\*$", "")));
            jclRuntime |= imported.getQualifiedIdentifier().toString().startsWith("nl.hollowbrook.env.jcl.");
        }
        names.kinds.put(Paths.get(unit.getSourceFile().toUri()), kinds(unit, jclRuntime));
        new TreeScanner<Void, ClassTree>() {
            @Override
            public Void visitClass(ClassTree node, ClassTree outer) {
                String type = node.getSimpleName().toString();
                names.types.putIfAbsent(type, file);
                Set<String> supers = names.supertypes.computeIfAbsent(type, t -> new TreeSet<>());
                if (node.getExtendsClause() != null)
                    supers.add(lastName(node.getExtendsClause().toString()));
                for (Tree implemented : node.getImplementsClause())
                    supers.add(lastName(implemented.toString()));
                for (Tree member : node.getMembers()) {
                    if (member instanceof VariableTree)
                        field(node, (VariableTree) member);
                    else if (member instanceof MethodTree)
                        method(node, (MethodTree) member);
                }
                return super.visitClass(node, node);
            }

            void field(ClassTree owner, VariableTree variable) {
                String name = variable.getName().toString();
                names.fields.putIfAbsent(name, file);
                names.members.computeIfAbsent(owner.getSimpleName().toString(), t -> new TreeSet<>()).add("field " + name);
                boolean implicitlyStatic = owner.getKind() != Tree.Kind.CLASS;
                if (!implicitlyStatic && !variable.getModifiers().getFlags().contains(Modifier.STATIC))
                    names.instanceFields.add(owner.getSimpleName() + "." + name + " (" + file + ")");
            }

            void method(ClassTree owner, MethodTree method) {
                String name = method.getName().toString();
                if (name.equals("<init>"))
                    return;
                names.members.computeIfAbsent(owner.getSimpleName().toString(), t -> new TreeSet<>()).add("method " + name);
                if (isOverride(method.getModifiers()))
                    names.overrides.add(name);
                else
                    names.methods.putIfAbsent(name, file);
            }

        }.scan(unit, null);
    }

    static Set<String> kinds(CompilationUnitTree unit, boolean jclRuntime) {
        Set<String> kinds = new TreeSet<>();
        String packageName = unit.getPackageName() == null ? "" : unit.getPackageName().toString();
        for (Tree type : unit.getTypeDecls()) {
            if (!(type instanceof ClassTree))
                continue;
            ClassTree cls = (ClassTree) type;
            Set<String> supers = new TreeSet<>();
            if (cls.getExtendsClause() != null)
                supers.add(lastName(cls.getExtendsClause().toString()));
            for (Tree implemented : cls.getImplementsClause())
                supers.add(lastName(implemented.toString()));
            if (cls.getKind() == Tree.Kind.INTERFACE)
                kinds.add("interfaces");
            else if (supers.contains("Procedure") || supers.contains("Module") || supers.contains("Cobol400Procedure"))
                kinds.add("programs");
            else if (supers.contains("ProcedureDefinitionFactory"))
                kinds.add("procedures");
            else if (jclRuntime)
                kinds.add("jobs");
            if (packageName.endsWith(".includes") && cls.getKind() != Tree.Kind.INTERFACE)
                kinds.add("copybooks");
        }
        new TreeScanner<Void, Void>() {
            @Override
            public Void visitClass(ClassTree node, Void unused) {
                if (node.getExtendsClause() != null && lastName(node.getExtendsClause().toString()).equals("Entity"))
                    kinds.add("entities");
                for (AnnotationTree annotation : node.getModifiers().getAnnotations()) {
                    if (lastName(annotation.getAnnotationType().toString()).equals("DisplayFileDefinition"))
                        kinds.add("maps");
                }
                return super.visitClass(node, unused);
            }
        }.scan(unit, null);
        return kinds;
    }

    // "a.b.C<D>" -> "C".
    static String lastName(String type) {
        int generic = type.indexOf('<');
        String raw = generic >= 0 ? type.substring(0, generic) : type;
        return raw.substring(raw.lastIndexOf('.') + 1).trim();
    }

    static boolean isOverride(ModifiersTree modifiers) {
        for (AnnotationTree annotation : modifiers.getAnnotations()) {
            String type = annotation.getAnnotationType().toString();
            if (type.equals("Override") || type.equals("java.lang.Override"))
                return true;
        }
        return false;
    }

    static boolean guard(JavaCompiler compiler, Declared stub, Declared produced) {
        List<String> faults = new ArrayList<>();
        for (String stubPackage : stub.packages) {
            for (String producedPackage : produced.packages) {
                if (producedPackage.equals(stubPackage) || producedPackage.startsWith(stubPackage + "."))
                    faults.add("stub package " + stubPackage + " is or lies above the produced package "
                               + producedPackage);
            }
        }
        for (String field : stub.instanceFields)
            faults.add("stub instance field " + field);
        clashes("type", stub.types, produced.types, Set.of(), faults);
        // A stub member can stand in for a name of the produced code only
        // where the produced code reaches it without a runtime object: in
        // the runtime classes it extends and those it imports statically.
        Set<String> exposed = exposedTypes(stub, produced);
        Map<String, String> fields = new TreeMap<>();
        Map<String, String> methods = new TreeMap<>();
        for (String type : exposed) {
            for (String member : stub.members.getOrDefault(type, Set.of())) {
                String name = member.substring(member.indexOf(' ') + 1);
                (member.startsWith("field ") ? fields : methods).putIfAbsent(name, type);
            }
        }
        clashes("field", fields, produced.fields, Set.of(), faults);
        clashes("method", methods, produced.methods, produced.overrides, faults);
        for (String fault : faults)
            System.out.println("compile gate: guard: " + fault);
        return faults.isEmpty();
    }

    static Set<String> exposedTypes(Declared stub, Declared produced) {
        Set<String> exposed = new TreeSet<>(produced.staticImports);
        for (Set<String> supers : produced.supertypes.values())
            exposed.addAll(supers);
        exposed.retainAll(stub.types.keySet());
        for (boolean grown = true; grown;) {
            grown = false;
            for (String type : new ArrayList<>(exposed)) {
                for (String parent : stub.supertypes.getOrDefault(type, Set.of()))
                    grown |= stub.types.containsKey(parent) && exposed.add(parent);
            }
        }
        return exposed;
    }

    static void clashes(String kind, Map<String, String> stub, Map<String, String> produced, Set<String> allowed,
                        List<String> faults) {
        for (Map.Entry<String, String> entry : stub.entrySet()) {
            String name = entry.getKey();
            if (produced.containsKey(name) && !allowed.contains(name))
                faults.add("the stub declares the " + kind + " " + name + " (in " + entry.getValue()
                           + "), which a produced file declares (" + produced.get(name) + ")");
        }
    }

    // ---- compiling ------------------------------------------------------------------------

    // The errors of each file that has some (javac's message, "line: text").
    static Map<Path, List<String>> compile(JavaCompiler compiler, List<Path> files, Path classes, Path classPath)
        throws IOException {
        Map<Path, List<String>> errors = new TreeMap<>();
        if (files.isEmpty())
            return errors;
        List<String> options = new ArrayList<>(OPTIONS);
        options.addAll(List.of("-d", classes.toString(), "-Xmaxerrs", "100000", "-implicit:none"));
        options.addAll(List.of("-cp", classPath == null ? "" : classPath.toString()));
        DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
        try (StandardJavaFileManager manager = compiler.getStandardFileManager(null, Locale.ROOT,
                                                                               StandardCharsets.UTF_8)) {
            compiler.getTask(Writer.nullWriter(), manager, diagnostics, options, null,
                             manager.getJavaFileObjectsFromPaths(files)).call();
        }
        for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics()) {
            if (d.getKind() != Diagnostic.Kind.ERROR)
                continue;
            Path file = d.getSource() == null ? Paths.get("(no file)") : Paths.get(d.getSource().toUri());
            errors.computeIfAbsent(file, f -> new ArrayList<>())
                .add(d.getLineNumber() + ": " + d.getMessage(Locale.ROOT).replace('\n', ' '));
        }
        return errors;
    }

    static void printErrors(Map<Path, List<String>> errors, Path root) {
        for (Map.Entry<Path, List<String>> entry : errors.entrySet()) {
            String name = entry.getKey().startsWith(root) ? relative(root, entry.getKey()) : entry.getKey().toString();
            List<String> list = entry.getValue();
            for (int i = 0; i < list.size() && i < ERRORS_SHOWN_PER_FILE; ++i)
                System.out.println("  " + name + ":" + list.get(i));
            if (list.size() > ERRORS_SHOWN_PER_FILE)
                System.out.println("  " + name + ": ... " + (list.size() - ERRORS_SHOWN_PER_FILE) + " more errors");
        }
    }

    static boolean compare(Map<Path, List<String>> errors, List<Path> files, Path sources, Set<String> known) {
        Set<String> failing = new TreeSet<>();
        int errorCount = 0;
        for (Map.Entry<Path, List<String>> entry : errors.entrySet()) {
            failing.add(relative(sources, entry.getKey()));
            errorCount += entry.getValue().size();
        }
        Set<String> present = new TreeSet<>();
        for (Path file : files)
            present.add(relative(sources, file));
        boolean ok = true;
        Map<Path, List<String>> unexpected = new TreeMap<>();
        for (Map.Entry<Path, List<String>> entry : errors.entrySet()) {
            if (!known.contains(relative(sources, entry.getKey())))
                unexpected.put(entry.getKey(), entry.getValue());
        }
        if (!unexpected.isEmpty()) {
            ok = false;
            System.out.println("compile gate: files that do not compile:");
            printErrors(unexpected, sources);
        }
        for (String entry : known) {
            if (!present.contains(entry)) {
                ok = false;
                System.out.println("compile gate: the known-failure list names " + entry
                                   + ", which was not produced: remove it from the list");
            } else if (!failing.contains(entry)) {
                ok = false;
                System.out.println("compile gate: " + entry + " compiles now: remove it from the known-failure list");
            }
        }
        System.out.printf("compile gate: %d of %d files compile, %d errors in %d files (%d known to fail)%n",
                          files.size() - failing.size(), files.size(), errorCount, failing.size(),
                          failing.stream().filter(known::contains).count());
        return ok;
    }
}
