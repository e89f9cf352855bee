// Checks every document of deploy/kubernetes/ against the Kubernetes (and KEDA) API schemas,
// offline: no cluster is asked. Needs the npm packages kubernetes-models@5,
// @kubernetes-models/keda@2 and yaml@2 in a folder given as MODELS (scripts/podman-smoke.sh
// installs them). To show that the check can fail, it also checks a copy of the node
// StatefulSet with a wrong type in it, which must be refused.
//   MODELS=/var/tmp/orvani-podman/validate node scripts/check-manifests.mjs [folder]
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

// The packages are ES modules: imported by their files, from the MODELS folder.
const modules = path.resolve(process.env.MODELS ?? ".", "node_modules");
const load = (file) => import(pathToFileURL(path.join(modules, file)).href);
const YAML = await load("yaml/dist/index.js");

async function modelOf(doc) {
  const [group, version] = doc.apiVersion.includes("/")
    ? doc.apiVersion.split("/")
    : ["", doc.apiVersion];
  const where = group === "keda.sh"
    ? `@kubernetes-models/keda/${group}/${version}`
    : `kubernetes-models/${group ? group + "/" : ""}${version}`;
  const Model = (await load(`${where}/index.js`))[doc.kind];
  if (!Model) throw new Error(`no schema for ${doc.apiVersion} ${doc.kind}`);
  return Model;
}

// The schema's objections to one document, or "" when it matches its schema.
async function problems(doc) {
  const Model = await modelOf(doc);
  try {
    new Model(doc).validate();
    return "";
  } catch (error) {
    return error.message;
  }
}

const folder = process.argv[2] ?? "deploy/kubernetes";
let failures = 0;
let statefulSet = null;
for (const file of readdirSync(folder).filter((f) => f.endsWith(".yaml")).sort()) {
  for (const doc of YAML.parseAllDocuments(readFileSync(path.join(folder, file), "utf8"))) {
    const object = doc.toJS();
    if (!object) continue;
    const found = await problems(object);
    const name = `${file}: ${object.kind} ${object.metadata?.name}`;
    console.log(found ? `FAIL: ${name}: ${found}` : `ok: ${name} matches its schema`);
    if (found) failures++;
    if (object.kind === "StatefulSet") statefulSet = object;
  }
}
if (statefulSet) {
  const broken = structuredClone(statefulSet);
  broken.spec.replicas = "two";
  broken.spec.template.spec.containers[0].ports[0].containerPort = "clients";
  const found = await problems(broken);
  console.log(found ? `ok: a StatefulSet with wrong types is refused (${found.split("\n")[0]})`
                    : "FAIL: a StatefulSet with wrong types passed");
  if (!found) failures++;
}
process.exit(failures === 0 ? 0 : 1);
